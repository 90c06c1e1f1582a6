#include <windows.h>

#include <string>

#include "platform/console.h"
#include "platform/console_policy.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "platform/windows/wide.h"
#include "platform/windows/write_all.h"
#include "platform/write_everything.h"

namespace dravex {
namespace {

ConsoleState StateOf(HANDLE out) {
  ConsoleState state;
  DWORD mode = 0;
  state.output_is_console =
      out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode);
  DWORD processes[2];
  state.console_processes = GetConsoleProcessList(processes, 2);
  state.console_output_code_page = GetConsoleOutputCP();
  state.ansi_code_page = GetACP();
  return state;
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The text in the code page, with "?" for a character it lacks and no
// best-fit look-alikes, which could turn a name into another file's. ASCII
// text is those bytes already, and UTF-8 is the program's own text.
std::string InCodePage(std::string_view text, UINT code_page) {
  if (IsAscii(text) || code_page == kUtf8CodePage) return std::string(text);
  const std::optional<std::wstring> wide = Wide(text);
  if (!wide || wide->empty()) return std::string(text);
  const int length = static_cast<int>(wide->size());
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  const char* replacement = "?";
  int size =
      WideCharToMultiByte(code_page, flags, wide->data(), length, nullptr, 0, replacement, nullptr);
  if (size <= 0) {
    // Some code pages (ISO-2022, GB18030, UTF-7) refuse both: there, the
    // system's own replacement.
    flags = 0;
    replacement = nullptr;
    size = WideCharToMultiByte(code_page, flags, wide->data(), length, nullptr, 0, replacement,
                               nullptr);
  }
  if (size <= 0) return std::string(text);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(code_page, flags, wide->data(), length, bytes.data(), size, replacement,
                      nullptr);
  return bytes;
}

DWORD WriteBytes(HANDLE out, std::string_view bytes) noexcept {
  return static_cast<DWORD>(WriteEverything(
      bytes, [out](std::string_view rest) { return WriteFileStep(out, rest, 0x10000); },
      ERROR_WRITE_FAULT));
}

DWORD WriteWide(HANDLE out, std::wstring_view text) noexcept {
  return static_cast<DWORD>(WriteEverything(
      text,
      [out](std::wstring_view rest) {
        DWORD put = 0;
        const DWORD want = rest.size() > 0x4000 ? 0x4000 : static_cast<DWORD>(rest.size());
        if (!WriteConsoleW(out, rest.data(), want, &put, nullptr)) {
          return WriteStep{0, static_cast<int>(GetLastError())};
        }
        return WriteStep{put};
      },
      ERROR_WRITE_FAULT));
}

// Writes everything to the handle, as its kind wants it, or returns the
// system's error number.
DWORD WriteTo(HANDLE out, std::string_view text) noexcept {
  try {
    const ConsoleState state = StateOf(out);
    if (WritesWideToConsole(state)) {
      if (const std::optional<std::wstring> wide = Wide(text)) return WriteWide(out, *wide);
    }
    return WriteBytes(out, InCodePage(text, RedirectedCodePage(state)));
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

bool IsHandle(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Writes everything to the standard handle or returns the system's error
// number.
DWORD WriteAll(DWORD which, std::string_view text) noexcept {
  const HANDLE out = GetStdHandle(which);
  // No standard output at all is Delphi's run-time library's I/O error 105.
  if (!IsHandle(out)) return 105;
  return WriteTo(out, text);
}

// The same in the system's own numbering, which the kit's message describes.
int WriteChecked(DWORD which, std::string_view text) noexcept {
  if (text.empty()) return 0;
  const HANDLE out = GetStdHandle(which);
  if (!IsHandle(out)) return ERROR_INVALID_HANDLE;
  return static_cast<int>(WriteTo(out, text));
}

}  // namespace

void WriteStdout(std::string_view text) {
  const DWORD error = WriteAll(STD_OUTPUT_HANDLE, text);
  if (error != 0) RaiseError(MakeSystemInOutError(static_cast<int>(error)));
}

void WriteStdoutQuietly(std::string_view text) noexcept { (void)WriteAll(STD_OUTPUT_HANDLE, text); }

void WriteStderrQuietly(std::string_view text) noexcept { (void)WriteAll(STD_ERROR_HANDLE, text); }

int WriteStdoutChecked(std::string_view text) noexcept {
  return WriteChecked(STD_OUTPUT_HANDLE, text);
}

int WriteStderrChecked(std::string_view text) noexcept {
  return WriteChecked(STD_ERROR_HANDLE, text);
}

// A pipe whose reading end is closed or being closed, or whose other end has
// let go of it (a named pipe's server; what Wine says of a POSIX pipe
// without a reader).
bool IsReaderGone(int error) noexcept {
  return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

std::string NativeLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

ConsoleState CurrentConsole() noexcept { return StateOf(GetStdHandle(STD_OUTPUT_HANDLE)); }

void HoldConsoleIfAlone() noexcept {
  if (!HoldsConsoleOpen(CurrentConsole())) return;
  (void)WriteAll(STD_OUTPUT_HANDLE, "Press Enter to close this window.\r\n");
  // The console's own input, whatever standard input is.
  const HANDLE in =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return;
  wchar_t c = 0;
  DWORD got = 0;
  while (ReadConsoleW(in, &c, 1, &got, nullptr) && got == 1 && c != L'\r' && c != L'\n') {
  }
  CloseHandle(in);
}

}  // namespace dravex
