/*
 * Copies the arguments after argv[0]; an argc of 0 or 1 gives none.
 */
#include "platform/command_line.h"

namespace dravex {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace dravex
