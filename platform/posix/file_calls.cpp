#include "platform/file_calls.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/posix/system_calls.h"
#include "platform/posix/write_step.h"

namespace dravex::file_calls {
namespace {

int Fd(Handle handle) { return static_cast<int>(handle); }

// What is left of a gathered write: `left` pieces from `next` on, none
// empty, the first one's taken bytes dropped from its front.
struct Gathered {
  iovec* next;
  std::size_t left;
  bool empty() const { return left == 0; }
  void remove_prefix(std::size_t done) {
    while (left > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --left;
    }
    if (left > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
};

// A file whose write bits are all clear is read-only for every user, root
// included, as it is on the systems where skins are used.
bool IsReadOnly(const std::string& path, const struct stat& info) {
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  // For the owner the owner's bit decides; anyone else asks the system.
  static const uid_t user = geteuid();
  if (info.st_uid == user) return (info.st_mode & S_IWUSR) == 0 && user != 0;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// The signals that ask a run to end, each of which removes the temporary.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// The save's temporary as the signal handler sees it. Both are changed only
// while those signals are blocked, and the path is complete before the flag
// says it is there, so the handler never sees half a path. open() takes no
// longer path than PATH_MAX.
char temporary_path[PATH_MAX];
volatile std::sig_atomic_t temporary_noted = 0;

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kInterrupts) sigaddset(&set, signal);
  return set;
}

// How an interrupt ends the process (SetInterruptEnd), as the handler reads it.
volatile std::sig_atomic_t normal_end = 0;

// Async-signal-safe calls only.
void OnInterrupt(int signal) {
  if (temporary_noted != 0) unlink(temporary_path);
  const SignalAnswer answer =
      AnswerSignal(signal, normal_end != 0 ? InterruptEnd::kNormal : InterruptEnd::kInterrupted);
  if (!answer.raise_again) _exit(answer.exit_status);
  // Ended by the signal itself, so that the shell sees the interrupt.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, signal);
  sigprocmask(SIG_UNBLOCK, &self, nullptr);
  raise(signal);
  _exit(answer.exit_status);
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  // A second signal waits until the first has ended the process.
  action.sa_mask = InterruptSet();
  for (int signal : kInterrupts) {
    // One that the process was started to ignore (nohup, a background job
    // of a script) stays ignored.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void SetInterruptEnd(InterruptEnd end) { normal_end = end == InterruptEnd::kNormal ? 1 : 0; }

// Nothing keeps others from writing or removing an open file here.
Handle OpenForReading(const std::string& path, std::uint64_t* size, bool /*share_all*/) {
  // Non-blocking, so that a named pipe in place of a template cannot hang
  // the open; only regular files are read.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return kNoHandle;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    close(fd);
    return kNoHandle;
  }
  *size = static_cast<std::uint64_t>(info.st_size);
  return fd;
}

std::int64_t ReadSome(Handle file, void* buffer, std::size_t count) {
  for (;;) {
    const ssize_t got = read(Fd(file), buffer, count);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

bool Seek(Handle file, std::uint64_t position) {
  return lseek(Fd(file), static_cast<off_t>(position), SEEK_SET) >= 0;
}

bool IsInTheWay(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && IsReadOnly(path, info));
}

int CreateTemporary(const std::string& path, Handle* file) {
  if (path.size() >= sizeof temporary_path) return ENAMETOOLONG;
  // The file and its note come into being together for the handler.
  const sigset_t interrupts = InterruptSet();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &interrupts, &before);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  const int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    std::memcpy(temporary_path, path.c_str(), path.size() + 1);
    temporary_noted = 1;
    *file = fd;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return error;
}

// A handler that comes between the rename or removal and this finds no file
// of that name: only this process makes names with its own number.
void ForgetTemporary() { temporary_noted = 0; }

bool IsNameTaken(int error) { return error == EEXIST; }

int WriteAll(Handle file, const WritePiece* pieces, std::size_t count) {
  constexpr std::size_t kMaxPieces = 16;
  if (count > kMaxPieces) {
    for (std::size_t i = 0; i < count; ++i) {
      if (const int error = WriteAll(file, &pieces[i], 1)) return error;
    }
    return 0;
  }
  // Empty pieces are left out: a write that takes nothing of what is left is
  // a refusal, and one of nothing would look like one.
  iovec vectors[kMaxPieces];
  std::size_t left = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (pieces[i].size != 0) vectors[left++] = {const_cast<void*>(pieces[i].data), pieces[i].size};
  }
  return WriteEverything(
      Gathered{vectors, left},
      [file](const Gathered& rest) {
        return StepOf(writev(Fd(file), rest.next, static_cast<int>(rest.left)));
      },
      EIO);
}

int Close(Handle file) { return close(Fd(file)) == 0 ? 0 : errno; }

int KeepAttributes(Handle file, const std::string& target) {
  struct stat info {};
  if (lstat(target.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISREG(info.st_mode)) return 0;
  const mode_t bits = info.st_mode & 07777;
  // Asked only where they differ: a file system that keeps no permission
  // bits (FAT) gives every file the same and refuses the call.
  struct stat made {};
  if (fstat(Fd(file), &made) != 0) return errno;
  if ((made.st_mode & 07777) == bits) return 0;
  return fchmod(Fd(file), bits) == 0 ? 0 : errno;
}

int RenameOver(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  return system_calls::RenameNoReplace(from.c_str(), to.c_str());
}

int Remove(const std::string& path) { return unlink(path.c_str()) == 0 ? 0 : errno; }

// An open file keeps no one from renaming over it or removing it here.
bool IsTransient(int /*error*/) { return false; }

void Pause(std::chrono::milliseconds pause) {
  const auto count = pause.count();
  timespec left{static_cast<time_t>(count / 1000), static_cast<long>(count % 1000 * 1000000)};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::uint32_t ProcessTag() { return static_cast<std::uint32_t>(getpid()); }

}  // namespace dravex::file_calls
