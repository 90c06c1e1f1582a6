#include "kit/cli/run.h"

#include <optional>

#include "dravex/version.h"
#include "kit/cli/command_table.h"
#include "kit/cli/reader.h"
#include "kit/commands/commands.h"
#include "kit/commands/drop.h"

namespace dravex::kit {
namespace {

int Usage(const KitStreams& to, const std::string& text, int code) {
  (code == 0 ? to.out : to.err) << text;
  return code;
}

}  // namespace

int RunKit(const std::vector<std::string>& args, const KitStreams& to) {
  // A template dropped onto the exe in Explorer (kit/commands/drop.h).
  if (const std::optional<int> dropped = RunDrop(args, to.out, to.err)) return *dropped;
  if (args.empty()) return Usage(to, Overview(), kExitUsage);
  const std::string& name = args[0];
  if (name == "--help" || name == "-h" || name == "help") return Usage(to, Overview(), kExitOk);
  if (name == "--version") {
    return Usage(to, "dravex-kit (Dravex) " DRAVEX_PRODUCT_VERSION "\n", kExitOk);
  }
  const Command* command = FindCommand(name);
  if (command == nullptr) {
    to.err << LineStart("") << "unknown command '" << name << "'\n\n";
    return Usage(to, Overview(), kExitUsage);
  }
  const Reading reading =
      ReadCommandLine(*command, std::vector<std::string>(args.begin() + 1, args.end()));
  if (reading.verdict == Reading::kHelp) return Usage(to, Help(*command), kExitOk);
  if (reading.verdict == Reading::kWrong) {
    if (!reading.wrong.empty()) to.err << LineStart("") << reading.wrong << "\n\n";
    return Usage(to, Help(*command), kExitUsage);
  }
  return command->run(reading.given, to);
}

}  // namespace dravex::kit
