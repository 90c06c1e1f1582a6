#include <windows.h>

#include "platform/command_line.h"
#include "platform/command_line_split.h"

namespace dravex {

// The C run-time's own argv follows other quoting rules; the tool reads the
// whole line and splits it itself.
std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> pieces = SplitCommandLine(GetCommandLineA());
  if (!pieces.empty()) pieces.erase(pieces.begin());  // the program's own name
  return pieces;
}

}  // namespace dravex
