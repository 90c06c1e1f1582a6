#include "platform/console.h"

#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/posix/write_step.h"
#include "platform/system.h"

namespace dravex {
namespace {

// Writes everything or returns the system's error number.
int WriteAll(int fd, std::string_view text) noexcept {
  return WriteEverything(
      text, [fd](std::string_view rest) { return StepOf(write(fd, rest.data(), rest.size())); },
      EIO);
}

}  // namespace

void WriteStdout(std::string_view text) {
  const int error = WriteAll(STDOUT_FILENO, text);
  if (error == 0) return;
  RaiseError(MakeSystemInOutError(error));
}

void WriteStdoutQuietly(std::string_view text) noexcept { (void)WriteAll(STDOUT_FILENO, text); }

void WriteStderrQuietly(std::string_view text) noexcept { (void)WriteAll(STDERR_FILENO, text); }

int WriteStdoutChecked(std::string_view text) noexcept { return WriteAll(STDOUT_FILENO, text); }

int WriteStderrChecked(std::string_view text) noexcept { return WriteAll(STDERR_FILENO, text); }

// SIGPIPE is ignored (PrepareProcess), so a pipe without a reader is this.
bool IsReaderGone(int error) noexcept { return error == EPIPE; }

std::string NativeLineEnds(std::string_view text) { return std::string(text); }

// A terminal stays open after the program ends.
void HoldConsoleIfAlone() noexcept {}

ConsoleState CurrentConsole() noexcept { return {}; }

}  // namespace dravex
