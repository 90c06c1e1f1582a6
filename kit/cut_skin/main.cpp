// cut-skin.exe: a template dropped onto it is cut into the skin folder that
// skin-folder.txt beside it names (kit/commands/cut_skin.h).
#include <ostream>
#include <string>
#include <vector>

#include "kit/commands/commands.h"
#include "kit/commands/cut_skin.h"
#include "platform/command_line.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  dravex::PrepareProcess();
  const std::vector<std::string> arguments = dravex::CommandLineArguments(argc, argv);
  // Started by a drop, its window stays until the author has read it.
  return dravex::kit::RunProgram([&](std::ostream& out, std::ostream& err, std::ostream& report) {
    return dravex::kit::CutDroppedTemplate(arguments, dravex::ModuleFolder(), out, err, report);
  });
}
