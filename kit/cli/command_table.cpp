/*
 * Keeps the table that ties each command's name, arguments, options and help to the function that
 * runs it, and builds the usage texts from those same rows. The Run functions turn an Invocation
 * into a typed call of the command, indexing its arguments without a check. The line must
 * therefore have been read against the same row first, so that the argument count is known to fit.
 * Lookups hand out pointers into the rows, or nullptr when nothing matches.
 */
#include "kit/cli/command_table.h"

#include <algorithm>

#include "kit/cli/help_texts.h"
#include "kit/commands/commands.h"

namespace dravex::kit {
namespace {

int RunGuide(const Invocation& given, const KitStreams& to) {
  return Guide({given.arguments[0], given.Given("--force")}, to.err, given.Given("--overlay"));
}

int RunPack(const Invocation& given, const KitStreams& to) {
  // One --force covers both files, the picture and the map; without --map the map's path is the
  // empty string.
  const bool force = given.Given("--force");
  return Pack(given.arguments[0], {given.arguments[1], force}, to.out, to.err,
              {given.Value("--map"), force});
}

int RunCheck(const Invocation& given, const KitStreams& to) {
  return Check(given.arguments[0], {given.Value("--map"), given.Given("--force")}, to.out, to.err);
}

int RunCut(const Invocation& given, const KitStreams& to) {
  // With --folder-file the row's SKINDIR is left out of the line, so arguments[1] doesn't exist
  // then; the conditional evaluates only the branch it chooses.
  const bool from_file = given.Given("--folder-file");
  const SkinFolder skin{from_file ? given.Value("--folder-file") : given.arguments[1], from_file};
  return Cut(given.arguments[0], skin, to.out, to.err, to.data);
}

int RunWatch(const Invocation& given, const KitStreams&) {
  return Watch(given.arguments[0], given.arguments[1]);
}

int RunPieces(const Invocation&, const KitStreams& to) {
  Pieces(to.data);
  return kExitOk;
}

// One entry of the overview: the synopsis, and the summary in a column of its
// own, below the synopsis when that reaches into the column.
std::string OverviewEntry(const std::string& synopsis, const std::string& summary) {
  constexpr std::size_t kColumn = 26;
  std::string entry = "  " + synopsis;
  // At least two blanks must part synopsis and summary, which also keeps the unsigned subtraction
  // from wrapping. "watch TEMPLATE SKINDIR" with its indent is 24 long and just fits, with two
  // blanks; anything longer puts the summary on the next line.
  entry += entry.size() + 2 <= kColumn ? std::string(kColumn - entry.size(), ' ')
                                       : "\n" + std::string(kColumn, ' ');
  for (const char c : summary) {
    entry += c;
    if (c == '\n') entry += std::string(kColumn, ' ');
  }
  return entry + "\n";
}

}  // namespace

const std::vector<Command>& Commands() {
  // Built on the first call and kept until the program ends, so pointers to rows stay valid. Names
  // in outputs and replaces are matched as text and must be spelled exactly like the argument or
  // option they mean. The order of rows is the order in the overview.
  static const std::vector<Command> commands = {
      {"guide",
       {"OUT.bmp"},
       {{"--overlay", ""}, {"--force", ""}},
       {"OUT.bmp"},
       "write a guide template: every piece's rectangle in a\n"
       "colour of its own, outlined and labelled",
       kGuideHelp,
       RunGuide},
      {"pack",
       {"SKINDIR", "OUT.bmp"},
       {{"--map", "MAP"}, {"--force", ""}},
       {"OUT.bmp", "--map"},
       "paint the pieces of an existing skin into a template",
       kPackHelp,
       RunPack},
      {"check",
       {"TEMPLATE"},
       {{"--map", "MAP"}, {"--force", ""}},
       {"--map"},
       "say what a dravex run would make of a template",
       kCheckHelp,
       RunCheck},
      {"cut",
       {"TEMPLATE", "SKINDIR"},
       {{"--folder-file", "FILE", "SKINDIR"}},
       {},
       "cut a template into a skin folder as dravex does,\n"
       "after check's warnings",
       kCutHelp,
       RunCut},
      {"watch",
       {"TEMPLATE", "SKINDIR"},
       {},
       {"SKINDIR"},
       "cut the template into a skin folder at each save",
       kWatchHelp,
       RunWatch},
      {"pieces",
       {},
       {},
       {},
       "print every piece's file, folder and rectangle as CSV",
       kPiecesHelp,
       RunPieces},
  };
  return commands;
}

const Option* OptionReplacing(const Command& command, const std::string& argument) {
  const auto found = std::find_if(command.options.begin(), command.options.end(),
                                  [&](const Option& o) { return o.replaces == argument; });
  // The result points into the command passed in and lives no longer than it does.
  return found == command.options.end() ? nullptr : &*found;
}

std::string Synopsis(const Command& command) {
  std::string synopsis = command.name;
  for (const std::string& argument : command.arguments) {
    const Option* replacing = OptionReplacing(command, argument);
    synopsis += replacing == nullptr
                    ? " " + argument
                    : " {" + argument + " | " + replacing->name + " " + replacing->value + "}";
  }
  for (const Option& option : command.options) {
    // Already shown in braces beside the argument it replaces.
    if (!option.replaces.empty()) continue;
    synopsis += " [" + option.name + (option.value.empty() ? "" : " " + option.value) + "]";
  }
  return synopsis;
}

std::string UsageLine(const Command* command) {
  return "Usage: dravex-kit " + (command == nullptr ? "COMMAND ARGUMENTS" : Synopsis(*command)) +
         "\n";
}

std::string Overview() {
  std::string text = UsageLine(nullptr) + "\n";
  for (const Command& command : Commands()) {
    text += OverviewEntry(Synopsis(command), command.summary);
  }
  // Not a row of the table, so it has to be added by hand.
  text += OverviewEntry("--version", "print the version");
  return text +
         "\nA TEMPLATE is a BMP, PNG, Photoshop (PSD, PSB), Krita (KRA) or OpenRaster\n"
         "(ORA) file. A picture written to a name ending in .png is a PNG, to any\n"
         "other name a BMP (a map's page aside).\n"
         "'dravex-kit COMMAND --help' tells more about a command.\n";
}

std::string Help(const Command& command) { return UsageLine(&command) + "\n" + command.help; }

const Command* FindCommand(std::string_view name) {
  // The match is exact, case included.
  const auto found = std::find_if(Commands().begin(), Commands().end(),
                                  [&](const Command& c) { return c.name == name; });
  return found == Commands().end() ? nullptr : &*found;
}

}  // namespace dravex::kit
