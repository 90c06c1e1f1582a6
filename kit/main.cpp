// dravex-kit: what the cutter cannot do for a skin author.
#include <sstream>

#include "kit/cli/run.h"
#include "kit/commands/commands.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  dravex::PrepareProcess();
  // What a command writes, gathered and handed to the console at the end,
  // which shows every name as typed on any system.
  std::ostringstream out, err, data;
  int code = dravex::kit::kExitFailed;
  try {
    code = dravex::kit::RunKit(dravex::CommandLineArguments(argc, argv), {out, err, data});
  } catch (const dravex::kit::OutputGone&) {
    // The watch, its reader gone: nothing more to say, and exit status 1.
  } catch (const dravex::Exception& error) {
    err << dravex::kit::LineStart("") << error.Message() << "\n";
  }
  code = dravex::kit::HandOver(code, dravex::NativeLineEnds(out.str()) + data.str(),
                               dravex::NativeLineEnds(err.str()));
  dravex::HoldConsoleIfAlone();
  return code;
}
