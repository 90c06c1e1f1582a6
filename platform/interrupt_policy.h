// What the Windows side does with a console control event, decided from the
// event alone: a pure function of it, so that every case is tested anywhere.
#pragma once

#include <cstdint>

namespace dravex {

// The events a console control handler is called with (wincon.h).
inline constexpr std::uint32_t kControlC = 0;
inline constexpr std::uint32_t kControlBreak = 1;
inline constexpr std::uint32_t kConsoleClosed = 2;
inline constexpr std::uint32_t kLoggingOff = 5;
inline constexpr std::uint32_t kShuttingDown = 6;

// STATUS_CONTROL_C_EXIT: how Windows ends a console program on Ctrl+C, and
// what a script sees of it.
inline constexpr std::uint32_t kInterruptedExitStatus = 0xC000013A;

struct ControlAnswer {
  bool ends_run = false;          // the temporary goes and the process ends; else the next handler
  std::uint32_t exit_status = 0;  // with ends_run
};

// Ctrl+C, Ctrl+Break, the console window closed, and the user logging off or
// the system shutting down (after which the system ends the process anyway)
// end the run, as Windows' own handler would, with the status of an
// interrupted program; an event of any other number is not ours to answer.
ControlAnswer AnswerConsoleControl(std::uint32_t event);

}  // namespace dravex
