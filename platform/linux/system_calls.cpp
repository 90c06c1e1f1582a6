// Linux's own ways beneath the POSIX side (platform/posix/system_calls.h).
#include "platform/posix/system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/no_replace.h"

// Placed by the linker at the start of the executable's image; in a
// position-independent executable its run-time address is the load address.
extern "C" const char __executable_start;

namespace dravex::system_calls {

std::string ExecutablePath() {
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return "";
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::uintptr_t ImageStart() { return reinterpret_cast<std::uintptr_t>(&__executable_start); }

std::int64_t ModifiedNanoseconds(const struct stat& info) {
  return std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
}

int RenameNoReplace(const char* from, const char* to) {
  return linux_calls::MoveNoReplace(from, to, renameat2);
}

}  // namespace dravex::system_calls

namespace dravex::linux_calls {

int MoveNoReplace(const char* from, const char* to, RenameCall rename_call) {
  if (rename_call(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (link(from, to) != 0) return errno;
  // The file is in place under its name; the temporary name only goes.
  (void)unlink(from);
  return 0;
}

}  // namespace dravex::linux_calls
