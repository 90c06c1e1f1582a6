#include "platform/console_policy.h"

namespace dravex {

bool WritesWideToConsole(const ConsoleState& state) { return state.output_is_console; }

std::uint32_t RedirectedCodePage(const ConsoleState& state) {
  // A code page of 0 is a console that cannot be asked, as good as none.
  return state.console_output_code_page != 0 ? state.console_output_code_page
                                             : state.ansi_code_page;
}

bool HoldsConsoleOpen(const ConsoleState& state) {
  return state.output_is_console && state.console_processes == 1;
}

}  // namespace dravex
