// cut-skin.exe: a template dropped onto it is cut into the skin folder that
// skin-folder.txt beside it names (kit/commands/cut_skin.h).
#include <sstream>

#include "kit/commands/commands.h"
#include "kit/commands/cut_skin.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  dravex::PrepareProcess();
  // Gathered and handed to the console at the end, as the kit's own are.
  std::ostringstream out, err, report;
  int code = dravex::kit::kExitFailed;
  try {
    code = dravex::kit::CutSkin(dravex::CommandLineArguments(argc, argv), dravex::ModuleFolder(),
                                out, err, report);
  } catch (const dravex::Exception& error) {
    err << dravex::kit::LineStart("") << error.Message() << "\n";
  }
  code = dravex::kit::HandOver(code, dravex::NativeLineEnds(out.str()) + report.str(),
                               dravex::NativeLineEnds(err.str()));
  // Started by a drop, its window stays until the author has read it.
  dravex::HoldConsoleIfAlone();
  return code;
}
