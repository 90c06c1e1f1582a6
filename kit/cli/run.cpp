#include "kit/cli/run.h"

#include <optional>

#include "dravex/version.h"
#include "kit/cli/command_table.h"
#include "kit/cli/reader.h"
#include "kit/commands/commands.h"
#include "kit/commands/drop.h"
#include "platform/system.h"

namespace dravex::kit {
namespace {

int Usage(const KitStreams& to, const std::string& text, int code) {
  (code == 0 ? to.out : to.err) << text;
  return code;
}

// A mistake gets three lines, which a console of 25 lines shows whole: what
// is wrong, the usage line, and where the rest is told.
int Mistake(const KitStreams& to, const Command* command, const std::string& wrong) {
  const std::string name = command == nullptr ? "" : command->name;
  to.err << LineStart(name) << wrong << "\n"
         << UsageLine(command) << "dravex-kit " << (name.empty() ? "" : name + " ")
         << "--help tells more\n";
  return kExitUsage;
}

// The overview, after the drops where the system has them: the first thing
// a double-click shows.
std::string FirstLook() {
  return (DropsStartPrograms() ? std::string(kDropsTold) : std::string()) + Overview();
}

}  // namespace

int RunKit(const std::vector<std::string>& args, const KitStreams& to) {
  // A template dropped onto the exe in Explorer (kit/commands/drop.h).
  if (const std::optional<int> dropped = RunDrop(args, to.out, to.err)) return *dropped;
  const Reading reading = ReadKitLine(args);
  const Command* command = reading.command;
  switch (reading.verdict) {
    // A bare "dravex-kit" is a first look, not a slip: every command is shown.
    case Reading::kEmpty: return Usage(to, FirstLook(), kExitUsage);
    case Reading::kVersion:
      return Usage(to, "dravex-kit (Dravex) " DRAVEX_PRODUCT_VERSION "\n", kExitOk);
    case Reading::kHelp:
      return Usage(to, command == nullptr ? FirstLook() : Help(*command), kExitOk);
    case Reading::kWrong: return Mistake(to, command, reading.wrong);
    case Reading::kRun: break;
  }
  return command->run(reading.given, to);
}

}  // namespace dravex::kit
