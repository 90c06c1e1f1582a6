// dravex-kit: what the cutter cannot do for a skin author.
#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dravex/version.h"
#include "kit/commands.h"
#include "kit/drop.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/system.h"

namespace {

// Each command's help below its usage line, which the table makes (Help()).
constexpr const char* kGuideHelp =
    "Writes a 667 x 1089 24-bit template in which every piece's rectangle is\n"
    "filled with a light colour of its own, outlined one pixel inside its edge\n"
    "and labelled with its file name where the name fits. Pieces that lie inside\n"
    "another (the base window's buttons and title bar, the dialog's parts) are\n"
    "drawn over it. Paint over it and cut it with dravex.\n"
    "\n"
    "An existing OUT.bmp is not written over unless --force is given.\n"
    "\n"
    "Exit status: 0 written, 1 not written.\n";

constexpr const char* kPackHelp =
    "Reads the 198 files of an existing skin folder (any BMP kind dravex reads)\n"
    "and paints them into a new 667 x 1089 24-bit template, guide-coloured where\n"
    "a piece is missing. Pieces inside another are painted first and their\n"
    "container last, so the container's pixels win, as dravex takes them. Every\n"
    "problem is one line on standard error: a missing file, a file of the wrong\n"
    "size or kind (skipped), a piece that differs from its container, the two\n"
    "pieces of the same rectangle (btn_resize, dialog_resize) disagreeing. The\n"
    "template is written all the same.\n"
    "\n"
    "--map MAP also writes a map of the new template, as check --map does: a\n"
    "page for a browser when MAP ends in .html or .htm, else a picture; every\n"
    "piece with a problem in yellow, and in the page its problem shown when\n"
    "pointing at it.\n"
    "\n"
    "An existing OUT.bmp or MAP is not written over unless --force is given, and\n"
    "one of the skin's own files never is.\n"
    "\n"
    "Exit status: 0 written without problems, 2 written with problems,\n"
    "1 nothing written.\n";

constexpr const char* kCheckHelp =
    "Loads the template exactly as dravex does and says its kind, its size,\n"
    "whether every piece lies inside it, and where a dravex run would stop and\n"
    "why. Before that verdict, one line starting with 'warning: ' for each\n"
    "thing dravex accepts silently that changes a piece, naming the pieces it\n"
    "touches (the first three and how many more) and what their pixels become:\n"
    "  - the file ends inside its pixel data (or its header's image size ends\n"
    "    it): those rows come out as colour-table entry 0, or black;\n"
    "  - run-length data leaves pixels unset (by a delta, an early end of line\n"
    "    or of picture, the data ending): they come out black. Codes running\n"
    "    past a row's end are no warning: those pixels lie outside the picture;\n"
    "  - pixel indices past the entries of the colour table (black);\n"
    "  - channel masks that are 0 (that channel is always 0), have holes or\n"
    "    overlap: every piece;\n"
    "  - an alpha channel with transparent pixels: the cut keeps the colour\n"
    "    and drops the alpha. Only a file that declares alpha is looked at (bit\n"
    "    fields with a header of 56 bytes or more and a nonzero alpha mask); the\n"
    "    fourth byte of a plain 32-bit file is no alpha and is never warned about.\n"
    "Pixels outside every piece are never warned about.\n"
    "\n"
    "--map MAP also writes a map of the template, a picture or a page:\n"
    "\n"
    "--map OUT.bmp (any name but a page's) writes a 24-bit picture of the\n"
    "template as dravex reads it, every piece outlined on its edge: green one\n"
    "pixel wide, no problem; yellow three pixels wide inside it and hatched,\n"
    "touched by a warning; red the same, the piece a dravex run would stop on\n"
    "(a piece under 7 pixels across is filled whole); a legend in a band below\n"
    "the picture.\n"
    "\n"
    "--map OUT.html (a name ending in .html or .htm, in any letter case) writes\n"
    "a page to open in a browser instead: the template as dravex reads it, every\n"
    "piece at its rectangle in those colours (grey: not reached after the stop)\n"
    "and named, this report at the top, zoom from 1x to 32x, a search for a\n"
    "piece, and, pointing at a piece or focusing it, its file, folder, place,\n"
    "size and warnings. The page asks for nothing from anywhere.\n"
    "\n"
    "An existing MAP is not written over unless --force is given, and the\n"
    "template itself never is.\n"
    "\n"
    "Exit status: 0 a dravex run would complete and nothing was found,\n"
    "2 it would complete, with warnings, 1 it would not (or the map could not\n"
    "be written).\n";

constexpr const char* kPiecesHelp =
    "Prints the layout for scripts, as CSV: the header line\n"
    "  file,folder,x,y,width,height\n"
    "then one line per piece, in the order dravex cuts them. file is the\n"
    "piece's file name with .bmp; folder is empty for the skin folder itself\n"
    "and basic_interface for its subfolder; x and y are the piece's top-left\n"
    "pixel, counted from the template's top-left corner, width and height its\n"
    "size in pixels. The lines end in LF alone on every system.\n"
    "\n"
    "Exit status: 0.\n";

constexpr const char* kCutHelp =
    "Cuts the template into the skin folder exactly as dravex does: the same\n"
    "loading, the same folders made, the same 198 pieces, each put in place only\n"
    "once it is complete, existing pieces of those names replaced. Before the\n"
    "cut, the 'warning: ' lines check prints for the template. It ends with one\n"
    "line, '198 pieces written to SKINDIR.' (', with N warnings' before the full\n"
    "stop when there are any), or, when the cut stops, dravex's own error report,\n"
    "with what dravex would have written by then.\n"
    "\n"
    "--folder-file FILE, in place of SKINDIR, cuts into the folder that FILE\n"
    "names: its first line that is not blank, without the blanks around it and\n"
    "one pair of double quotes around it. FILE is UTF-8 (with or without a\n"
    "byte-order mark) or UTF-16 with its byte-order mark, else in the system's\n"
    "ANSI code page (on Windows; taken as it is elsewhere). A FILE that is\n"
    "missing or names no folder gets one line saying so, and nothing is written.\n"
    "\n"
    "Exit status: 0 all pieces written and nothing was found, 2 all pieces\n"
    "written, with warnings, 1 the cut stopped or FILE named no folder.\n";

constexpr const char* kWatchHelp =
    "Cuts TEMPLATE into SKINDIR as dravex does (making the folder as dravex\n"
    "does), then again each time TEMPLATE is saved, until Ctrl+C (or closing\n"
    "the console window) ends it with exit status 0. A save is seen by the\n"
    "file's write time, size or identity changing, so a save in place, a new\n"
    "file renamed over it and a delete and create are all seen. A save still\n"
    "being written is never cut: the watch waits until the file has stayed\n"
    "the same for a moment and loads with all its pixel data (saying so once);\n"
    "a file whose pixel data ends early and then stays the same for two\n"
    "seconds is cut all the same, with check's warning. A piece whose file\n"
    "holds its bytes already is not written again.\n"
    "\n"
    "One line per cut, starting with the time: how many pieces were written\n"
    "and how many were unchanged, then check's warnings, or dravex's report\n"
    "of a failed cut, which does not end the watch.\n"
    "\n"
    "Exit status: 0 ended by Ctrl+C, 1 SKINDIR cannot be used.\n";

// What a command writes, gathered and handed to the console at the end, which
// shows every name as typed on any system. `out` and `err` get the system's
// line ends; `data`, text for scripts and cut's error report (dravex's own
// bytes), goes out byte for byte after `out`.
std::ostringstream out, err, data;

// An option, given anywhere among the command's arguments.
struct Option {
  std::string name;   // as typed: "--map"
  std::string value;  // the name of its value in the usage ("OUT.bmp"); empty: a flag
  // The argument (its usage name) that the option stands in for: given, the
  // line leaves that argument out.
  std::string instead_of = "";
};

// A command line as a command gets it: its arguments, in order, and the
// options given, each with its value ("" for a flag).
struct Invocation {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> options;

  bool Given(const std::string& option) const { return options.count(option) != 0; }
  // The option's value; "" when it was not given.
  std::string Value(const std::string& option) const {
    const auto found = options.find(option);
    return found == options.end() ? "" : found->second;
  }
};

// One command of the kit: what its command line takes, what its usage and
// help say, and what it does. The overview, each command's help and the
// reading of its command line are made from these rows alone.
struct Command {
  std::string name;
  std::vector<std::string> arguments;  // each one required, named as in the usage
  std::vector<Option> options;
  // The arguments (by their usage name) and options whose value is a file
  // the command writes: none of them may name another file of the line.
  std::vector<std::string> outputs;
  std::string summary;  // the overview's text beside the command, one line per '\n'
  std::string help;     // the help after its usage line
  int (*run)(const Invocation&);
};

int RunGuide(const Invocation& given) {
  return dravex::kit::Guide({given.arguments[0], given.Given("--force")}, err);
}

int RunPack(const Invocation& given) {
  const bool force = given.Given("--force");
  return dravex::kit::Pack(given.arguments[0], {given.arguments[1], force}, err,
                           {given.Value("--map"), force});
}

int RunCheck(const Invocation& given) {
  return dravex::kit::Check(given.arguments[0], {given.Value("--map"), given.Given("--force")}, out,
                            err);
}

int RunCut(const Invocation& given) {
  const bool from_file = given.Given("--folder-file");
  const dravex::kit::SkinFolder skin{from_file ? given.Value("--folder-file") : given.arguments[1],
                                     from_file};
  return dravex::kit::Cut(given.arguments[0], skin, out, err, data);
}

int RunWatch(const Invocation& given) {
  return dravex::kit::Watch(given.arguments[0], given.arguments[1]);
}

int RunPieces(const Invocation&) {
  dravex::kit::Pieces(data);
  return dravex::kit::kExitOk;
}

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"guide",
       {"OUT.bmp"},
       {{"--force", ""}},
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

// The option that stands in for the argument, if any.
const Option* StandIn(const Command& command, const std::string& argument) {
  const auto found = std::find_if(command.options.begin(), command.options.end(),
                                  [&](const Option& o) { return o.instead_of == argument; });
  return found == command.options.end() ? nullptr : &*found;
}

// "check TEMPLATE [--map MAP] [--force]", "cut TEMPLATE {SKINDIR | --folder-file FILE}"
std::string Synopsis(const Command& command) {
  std::string synopsis = command.name;
  for (const std::string& argument : command.arguments) {
    const Option* stand_in = StandIn(command, argument);
    synopsis += stand_in == nullptr
                    ? " " + argument
                    : " {" + argument + " | " + stand_in->name + " " + stand_in->value + "}";
  }
  for (const Option& option : command.options) {
    if (!option.instead_of.empty()) continue;
    synopsis += " [" + option.name + (option.value.empty() ? "" : " " + option.value) + "]";
  }
  return synopsis;
}

// One entry of the overview: the synopsis, and the summary in a column of its
// own, below the synopsis when that reaches into the column.
std::string OverviewEntry(const std::string& synopsis, const std::string& summary) {
  constexpr std::size_t kColumn = 26;
  std::string entry = "  " + synopsis;
  entry += entry.size() + 2 <= kColumn ? std::string(kColumn - entry.size(), ' ')
                                       : "\n" + std::string(kColumn, ' ');
  for (const char c : summary) {
    entry += c;
    if (c == '\n') entry += std::string(kColumn, ' ');
  }
  return entry + "\n";
}

std::string Overview() {
  std::string text = "Usage: dravex-kit COMMAND ARGUMENTS\n\n";
  for (const Command& command : Commands()) {
    text += OverviewEntry(Synopsis(command), command.summary);
  }
  text += OverviewEntry("--version", "print the version");
  return text + "\n'dravex-kit COMMAND --help' tells more about a command.\n";
}

std::string Help(const Command& command) {
  return "Usage: dravex-kit " + Synopsis(command) + "\n\n" + command.help;
}

int Usage(const std::string& text, int code) {
  (code == 0 ? out : err) << text;
  return code;
}

// What a command line asks for: a run, the command's help, or nothing (a
// wrong line, with what is wrong when the help alone does not say it).
struct Reading {
  enum { kRun, kHelp, kWrong } verdict = kRun;
  Invocation given;
  std::string wrong;  // kWrong: "" or the line to show above the help
};

Reading Wrong(std::string why = "") { return {Reading::kWrong, {}, std::move(why)}; }

// Options anywhere, each at most once, "--" ending them; the arguments in
// their order, exactly as many as the command takes. Help asked for before
// anything wrong is met wins.
Reading Read(const Command& command, const std::vector<std::string>& words) {
  Reading reading;
  Invocation& given = reading.given;
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (!options_ended && word == "--") {
      options_ended = true;
      continue;
    }
    // "-" alone is a name, as it is to most programs.
    if (options_ended || word.size() < 2 || word[0] != '-') {
      given.arguments.push_back(word);
      continue;
    }
    if (word == "--help" || word == "-h") return {Reading::kHelp, {}, ""};
    const auto option = std::find_if(command.options.begin(), command.options.end(),
                                     [&](const Option& o) { return o.name == word; });
    if (option == command.options.end()) return Wrong("unknown option '" + word + "'");
    if (given.Given(option->name)) return Wrong();
    std::string value;
    if (!option->value.empty()) {
      if (++i == words.size()) return Wrong();
      value = words[i];
    }
    given.options.emplace(option->name, value);
  }
  // The arguments the line gives, less those an option given stands in for.
  std::vector<std::string> expected;
  std::string stood_in;  // "SKINDIR and --folder-file FILE"
  for (const std::string& argument : command.arguments) {
    const Option* stand_in = StandIn(command, argument);
    if (stand_in == nullptr || !given.Given(stand_in->name)) {
      expected.push_back(argument);
    } else {
      stood_in = argument + " and " + stand_in->name + " " + stand_in->value;
    }
  }
  if (!stood_in.empty() && given.arguments.size() == command.arguments.size()) {
    return Wrong(stood_in + " are both given; give one of them");
  }
  if (given.arguments.size() != expected.size()) return Wrong();

  // Every file the line names, as the usage calls it; an output may share
  // its name with none of the others.
  struct Named {
    std::string label, path;
    bool output;
  };
  auto is_output = [&](const std::string& label) {
    return std::find(command.outputs.begin(), command.outputs.end(), label) !=
           command.outputs.end();
  };
  std::vector<Named> named;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string& label = expected[i];
    named.push_back({label, given.arguments[i], is_output(label)});
  }
  for (const Option& option : command.options) {
    if (option.value.empty() || given.Value(option.name).empty()) continue;
    named.push_back(
        {option.name + " " + option.value, given.Value(option.name), is_output(option.name)});
  }
  for (std::size_t a = 0; a < named.size(); ++a) {
    for (std::size_t b = a + 1; b < named.size(); ++b) {
      if ((named[a].output || named[b].output) && named[a].path == named[b].path) {
        return Wrong("'" + named[a].path + "' is given as both " + named[a].label + " and " +
                     named[b].label);
      }
    }
  }
  return reading;
}

int RunKit(const std::vector<std::string>& args) {
  using namespace dravex::kit;
  // A template dropped onto the exe in Explorer (kit/drop.h).
  if (const std::optional<int> dropped = RunDrop(args, out, err)) return *dropped;
  if (args.empty()) return Usage(Overview(), kExitUsage);
  const std::string& name = args[0];
  if (name == "--help" || name == "-h" || name == "help") return Usage(Overview(), kExitOk);
  if (name == "--version") {
    return Usage("dravex-kit (Dravex) " DRAVEX_PRODUCT_VERSION "\n", kExitOk);
  }
  const auto command = std::find_if(Commands().begin(), Commands().end(),
                                    [&](const Command& c) { return c.name == name; });
  if (command == Commands().end()) {
    err << "dravex-kit: unknown command '" << name << "'\n\n";
    return Usage(Overview(), kExitUsage);
  }
  const Reading reading = Read(*command, std::vector<std::string>(args.begin() + 1, args.end()));
  if (reading.verdict == Reading::kHelp) return Usage(Help(*command), kExitOk);
  if (reading.verdict == Reading::kWrong) {
    if (!reading.wrong.empty()) err << "dravex-kit: " << reading.wrong << "\n\n";
    return Usage(Help(*command), kExitUsage);
  }
  return command->run(reading.given);
}

}  // namespace

int main(int argc, char** argv) {
  dravex::PrepareProcess();
  int code = dravex::kit::kExitFailed;
  try {
    code = RunKit(dravex::CommandLineArguments(argc, argv));
  } catch (const dravex::Exception& error) {
    err << "dravex-kit: " << error.Message() << "\n";
  }
  dravex::WriteStdoutQuietly(dravex::NativeLineEnds(out.str()) + data.str());
  dravex::WriteStderrQuietly(dravex::NativeLineEnds(err.str()));
  dravex::HoldConsoleIfAlone();
  return code;
}
