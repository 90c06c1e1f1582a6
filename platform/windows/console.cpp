#include <windows.h>

#include "platform/console.h"
#include "platform/errors.h"
#include "platform/system.h"

namespace dravex {
namespace {

// Writes everything or returns the system's error number.
DWORD WriteAll(std::string_view text) noexcept {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  // No standard output at all is the run-time library's number 105.
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return 105;
  while (!text.empty()) {
    DWORD put = 0;
    const DWORD want = text.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(text.size());
    if (!WriteFile(out, text.data(), want, &put, nullptr)) return GetLastError();
    if (put == 0) return ERROR_WRITE_FAULT;
    text.remove_prefix(put);
  }
  return 0;
}

}  // namespace

void WriteStdout(std::string_view text) {
  const DWORD error = WriteAll(text);
  if (error != 0) RaiseError(MakeSystemInOutError(static_cast<int>(error)));
}

void WriteStdoutQuietly(std::string_view text) noexcept { (void)WriteAll(text); }

}  // namespace dravex
