/*
 * Turns an interrupt and the wanted kind of end into an answer; the caller acts on it.
 */
#include "platform/interrupt_policy.h"

namespace dravex {

ControlAnswer AnswerConsoleControl(std::uint32_t event, InterruptEnd end) {
  switch (event) {
    case kControlC:
    case kControlBreak:
    case kConsoleClosed:
    case kLoggingOff:
    case kShuttingDown: return {true, end == InterruptEnd::kNormal ? 0u : kInterruptedExitStatus};
    default: return {};
  }
}

SignalAnswer AnswerSignal(int signal, InterruptEnd end) {
  if (end == InterruptEnd::kNormal) return {false, 0};
  // 128 plus the number is the shell's convention: SIGINT, 2, gives 130.
  return {true, 128 + signal};
}

}  // namespace dravex
