// dravex, or dravex-kit's guide, as the shipped programs run them, with the
// file calls beneath the save traced (linked with --wrap), so that a test
// can stop the run where a save's temporary exists and interrupt it there:
//
//   interrupted_run TEMPLATE SKINDIR     the cut, as dravex
//   interrupted_run guide OUT            the guide, as dravex-kit writes it
//   interrupted_run watch TEMPLATE SKINDIR   the watch, as dravex-kit runs it
//
// DRAVEX_STOP_AT=N, with DRAVEX_STOP_CALL "write" (the first write into the
// Nth temporary) or "rename" (the Nth temporary's rename, before it is
// made): there the run makes the file DRAVEX_STOP_MARK and waits for a
// signal forever. DRAVEX_START_IGNORING=N starts it with signal N ignored,
// as nohup does; every other interrupt signal starts at its default action,
// whatever the test runner left. DRAVEX_NO_NOTICES=1 makes inotify_init1
// fail as it does when the user's inotify instances are used up (EMFILE),
// so that the watch runs as it does where the system sends no notices.
#include <fcntl.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "app/driver.h"
#include "kit/commands/commands.h"
#include "platform/system.h"

extern "C" {
int __real_open(const char* path, int flags, ...);
ssize_t __real_writev(int fd, const iovec* vectors, int count);
int __real_rename(const char* from, const char* to);
int __real_inotify_init1(int flags);
}

namespace {

long StopAt() {
  const char* at = std::getenv("DRAVEX_STOP_AT");
  return at == nullptr ? 0 : std::strtol(at, nullptr, 10);
}

bool StopsAt(const char* call) {
  const char* stop = std::getenv("DRAVEX_STOP_CALL");
  return stop != nullptr && std::strcmp(stop, call) == 0;
}

[[noreturn]] void MarkAndWait() {
  const char* mark = std::getenv("DRAVEX_STOP_MARK");
  if (mark != nullptr) close(__real_open(mark, O_WRONLY | O_CREAT | O_TRUNC, 0644));
  for (;;) pause();
}

long created = 0;            // files made so far: the save's temporaries
bool written_since = false;  // the last one has been written into
long renamed = 0;

}  // namespace

extern "C" {

int __wrap_inotify_init1(int flags) {
  const char* refuse = std::getenv("DRAVEX_NO_NOTICES");
  if (refuse != nullptr && std::strcmp(refuse, "1") == 0) {
    errno = EMFILE;
    return -1;
  }
  return __real_inotify_init1(flags);
}

int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  const int fd = __real_open(path, flags, mode);
  if (fd >= 0 && (flags & O_CREAT) != 0) {
    ++created;
    written_since = false;
  }
  return fd;
}

ssize_t __wrap_writev(int fd, const iovec* vectors, int count) {
  if (!written_since && created == StopAt() && StopsAt("write")) MarkAndWait();
  written_since = true;
  return __real_writev(fd, vectors, count);
}

int __wrap_rename(const char* from, const char* to) {
  if (++renamed == StopAt() && StopsAt("rename")) MarkAndWait();
  return __real_rename(from, to);
}

}  // extern "C"

int main(int argc, char** argv) {
  const char* ignoring = std::getenv("DRAVEX_START_IGNORING");
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    const bool ignored = ignoring != nullptr && std::atoi(ignoring) == number;
    std::signal(number, ignored ? SIG_IGN : SIG_DFL);
  }
  dravex::PrepareProcess();
  // The guide as `guide OUT --force` writes it: over the file that is there.
  if (argc == 3 && std::string(argv[1]) == "guide") {
    return dravex::kit::Guide({argv[2], true}, std::cerr);
  }
  // The watch, which an interrupt ends with exit status 0.
  if (argc == 4 && std::string(argv[1]) == "watch") {
    try {
      return dravex::kit::Watch(argv[2], argv[3]);
    } catch (const dravex::kit::OutputGone&) {
      return dravex::kit::kExitFailed;  // as the kit's main ends it
    }
  }
  return dravex::RunDravex(argc, argv);
}
