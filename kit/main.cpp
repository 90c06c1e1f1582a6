// dravex-kit: what the cutter cannot do for a skin author.
#include <ostream>
#include <string>
#include <vector>

#include "kit/cli/run.h"
#include "kit/commands/commands.h"
#include "platform/command_line.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  dravex::PrepareProcess();
  const std::vector<std::string> arguments = dravex::CommandLineArguments(argc, argv);
  return dravex::kit::RunProgram([&](std::ostream& out, std::ostream& err, std::ostream& data) {
    return dravex::kit::RunKit(arguments, {out, err, data});
  });
}
