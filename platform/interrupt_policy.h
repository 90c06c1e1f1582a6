// What the process does with an interrupt (a signal on POSIX, a console
// control event on Windows), decided from the interrupt alone: pure
// functions of it, so that every case is tested anywhere.
#pragma once

#include <cstdint>

namespace dravex {

// How an interrupt that ends the process ends it: as an interrupted program
// (every command but one), or as the normal end of a command that runs until
// it is interrupted (dravex-kit watch), with exit status 0. Either way the
// temporary of a save in progress goes first.
enum class InterruptEnd { kInterrupted, kNormal };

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
// interrupted program (0 for kNormal); an event of any other number is not
// ours to answer.
ControlAnswer AnswerConsoleControl(std::uint32_t event,
                                   InterruptEnd end = InterruptEnd::kInterrupted);

// How a caught signal (SIGINT, SIGTERM, SIGHUP) ends the process once the
// temporary is gone: raised again at its default action, so that the shell
// sees the interrupt (exit_status should the process survive that), or, for
// kNormal, an exit with status 0.
struct SignalAnswer {
  bool raise_again = false;
  int exit_status = 0;
};
SignalAnswer AnswerSignal(int signal, InterruptEnd end);

}  // namespace dravex
