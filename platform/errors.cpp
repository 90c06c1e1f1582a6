/*
 * Turns a system or I/O error number into an error object with its message text; raising the
 * object is left to the caller.
 */
#include "platform/errors.h"

#include <string>

#include "platform/system.h"

namespace dravex {

std::string CleanSystemDescription(std::string text) {
  while (!text.empty()) {
    // Unsigned, since where char is signed a UTF-8 byte above 127 would be negative and be cut off
    // like a control character.
    const unsigned char last = static_cast<unsigned char>(text.back());
    if (last > ' ' && last != '.') break;
    text.pop_back();
  }
  return text;
}

EOSError MakeOSError(int code) {
  return EOSError("System Error.  Code: " + std::to_string(code) + ".\r\n" +
                  CleanSystemDescription(SystemErrorDescription(code)));
}

EInOutError MakeInOutError(int code) {
  // Delphi's run-time library names a few I/O error numbers (its
  // SysConst texts); all others are shown by number.
  switch (code) {
    case 2: return EInOutError("File not found");
    case 3: return EInOutError("Invalid filename");
    case 4: return EInOutError("Too many open files");
    case 5: return EInOutError("File access denied");
    case 100: return EInOutError("Read beyond end of file");
    case 101: return EInOutError("Disk full");
    case 106: return EInOutError("Invalid numeric input");
    // A number without a name keeps its digits: 103 gives "I/O error 103".
    default: return EInOutError(kInOutErrorNumber + std::to_string(code));
  }
}

}  // namespace dravex
