// The kit's text on the standard streams (kit/commands/commands.h).
#include "kit/commands/commands.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/system.h"

namespace dravex::kit {

void SayNow(std::string_view text) {
  if (IsReaderGone(WriteStdoutChecked(text))) throw OutputGone{};
}

int HandOver(int code, const std::string& out, const std::string& err) {
  const int out_error = WriteStdoutChecked(out);
  std::string said = err;
  if (out_error != 0 && !IsReaderGone(out_error)) {
    said += NativeLineEnds(LineStart("") + "standard output could not be written: " +
                           CleanSystemDescription(SystemErrorDescription(out_error)) + "\n");
  }
  const int err_error = WriteStderrChecked(said);
  return out_error != 0 || err_error != 0 ? kExitFailed : code;
}

}  // namespace dravex::kit
