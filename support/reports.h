// Errors as the tests compare them: an error object's kind and message, and
// the two-line report a program prints.
#pragma once

#include <optional>
#include <string>

#include "platform/errors.h"

namespace dravex::test {

// "KIND: message" of an error.
inline std::string ErrorText(const Exception& error) {
  return std::string(error.ClassName()) + ": " + error.Message();
}

// "KIND: message" of the error an action raises, or "" when it raises none.
template <class Action>
std::string ErrorOf(Action&& action) {
  try {
    action();
    return "";
  } catch (const Exception& error) {
    return ErrorText(error);
  }
}

// The parts of an error report: "Exception KIND in module MODULE at
// LOCATION." LF, the message, CR LF. None when the text is not one report of
// that form (LOCATION 8 upper-case hex digits, KIND a class name).
struct Report {
  std::string kind, module, location, message;
};
std::optional<Report> ParseReport(const std::string& out);

}  // namespace dravex::test
