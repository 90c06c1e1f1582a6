#include "platform/interrupt_policy.h"

namespace dravex {

ControlAnswer AnswerConsoleControl(std::uint32_t event) {
  switch (event) {
    case kControlC:
    case kControlBreak:
    case kConsoleClosed:
    case kLoggingOff:
    case kShuttingDown: return {true, kInterruptedExitStatus};
    default: return {};
  }
}

}  // namespace dravex
