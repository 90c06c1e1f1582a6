#include "platform/console.h"

#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"

namespace dravex {
namespace {

// Writes everything or returns the system's error number.
int WriteAll(std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t put = write(STDOUT_FILENO, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return 0;
}

}  // namespace

void WriteStdout(std::string_view text) {
  const int error = WriteAll(text);
  if (error == 0) return;
  // No standard output at all is the run-time library's number 105.
  RaiseError(MakeInOutError(error == EBADF ? 105 : error));
}

void WriteStdoutQuietly(std::string_view text) noexcept { (void)WriteAll(text); }

}  // namespace dravex
