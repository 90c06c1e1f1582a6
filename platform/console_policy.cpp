#include "platform/console_policy.h"

namespace dravex {

bool WritesWideToConsole(const ConsoleState& state) { return state.output_is_console; }

bool HoldsConsoleOpen(const ConsoleState& state) {
  return state.output_is_console && state.console_processes == 1;
}

bool SaysRunComplete(const ConsoleState& state, bool complete) {
  return complete && HoldsConsoleOpen(state);
}

}  // namespace dravex
