#include <windows.h>

#include <string_view>

#include "platform/command_line.h"
#include "platform/command_line_split.h"
#include "platform/errors.h"
#include "platform/windows/wide.h"

namespace dravex {

// The line as the system holds it, in UTF-16, so that a name in any language
// arrives as typed; the C run-time's own argv follows other quoting rules and
// the ANSI form may change a name. The separators and quotes are ASCII, so
// the UTF-8 form splits by the same rules.
std::vector<std::string> CommandLineArguments(int, char**) {
  const std::optional<std::string> line = Narrow(std::wstring_view(GetCommandLineW()));
  // A name no UTF-8 can hold is refused, never changed.
  if (!line) RaiseError(MakeOSError(ERROR_NO_UNICODE_TRANSLATION));
  std::vector<std::string> pieces = SplitCommandLine(*line);
  if (!pieces.empty()) pieces.erase(pieces.begin());  // the program's own name
  return pieces;
}

}  // namespace dravex
