// How the Windows side talks to its console, decided from what it finds at
// the start: a pure function of that, so that every case is tested anywhere.
#pragma once

#include <cstdint>

namespace dravex {

struct ConsoleState {
  bool output_is_console = false;       // standard output is a console window
  std::uint32_t console_processes = 0;  // processes attached to it; 0: no console
  // What GetConsoleOutputCP says; 0 when it fails, as it does without a
  // console (and under Wine for a console that never came up).
  std::uint32_t console_output_code_page = 0;
  std::uint32_t ansi_code_page = 0;  // GetACP
};

// The code page whose number says UTF-8.
constexpr std::uint32_t kUtf8CodePage = 65001;

// A console takes the text as UTF-16, so that every name shows as typed.
bool WritesWideToConsole(const ConsoleState& state);

// The code page of the bytes a file or a pipe takes. With a console, the
// console's output code page (the OEM one unless chcp changed it): cmd's
// type, more and findstr and PowerShell read redirected text in it. With no
// console at all, the ANSI code page, as programs without one expect.
std::uint32_t RedirectedCodePage(const ConsoleState& state);

// After the usage text or a report, the window is held open until Enter only
// when the console is this process's alone (made for it when it was started
// from Explorer, by a double-click or a file dropped on it) and the text went
// to it. Started from a command prompt or a script, or with its output
// redirected, nothing waits.
bool HoldsConsoleOpen(const ConsoleState& state);

}  // namespace dravex
