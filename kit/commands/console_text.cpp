// The kit's text on the standard streams (kit/commands/commands.h).
#include <sstream>

#include "kit/commands/commands.h"
#include "kit/commands/line_fit.h"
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

int RunProgram(
    const std::function<int(std::ostream& out, std::ostream& err, std::ostream& data)>& run) {
  // Gathered and handed to the console at the end, which shows every name
  // as typed on any system.
  std::ostringstream out, err, data;
  int code = kExitFailed;
  try {
    code = run(out, err, data);
  } catch (const OutputGone&) {
    // The watch, its reader gone: nothing more to say, and exit status 1.
  } catch (const Exception& error) {
    err << LineStart("") << error.Message() << "\n";
  }
  // The kit's own lines fit the console; data goes as it is.
  code = HandOver(code, NativeLineEnds(FitLines(out.str())) + data.str(),
                  NativeLineEnds(FitLines(err.str())));
  HoldConsoleIfAlone();
  return code;
}

}  // namespace dravex::kit
