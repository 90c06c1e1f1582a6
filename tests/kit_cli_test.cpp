// The kit's command table and its reader, asked directly: what each command
// line is read as, what each mistake is told as, and the synopsis each row
// makes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kit/cli/command_table.h"
#include "kit/cli/reader.h"

namespace dravex::kit {
namespace {

std::string Shown(const std::vector<std::string>& line) {
  std::string shown = "dravex-kit";
  for (const std::string& word : line) shown += " [" + word + "]";
  return shown;
}

TEST(KitCommandLine, EachLineIsReadAsTheTableSays) {
  using Options = std::map<std::string, std::string>;
  struct Case {
    std::vector<std::string> line;
    Reading::Verdict verdict;
    std::string command = "";  // "": the kit's own
    std::vector<std::string> arguments = {};
    Options options = {};
  };
  const Case cases[] = {
      {{"check", "t.bmp"}, Reading::kRun, "check", {"t.bmp"}},
      // Options anywhere, a flag without a value.
      {{"check", "--map", "m.html", "t.bmp", "--force"},
       Reading::kRun,
       "check",
       {"t.bmp"},
       {{"--map", "m.html"}, {"--force", ""}}},
      // "--" ends the options; "-" alone is a name.
      {{"pack", "--", "-skin", "--force"}, Reading::kRun, "pack", {"-skin", "--force"}},
      {{"check", "-"}, Reading::kRun, "check", {"-"}},
      // An option that replaces an argument.
      {{"cut", "t.bmp", "--folder-file", "f.txt"},
       Reading::kRun,
       "cut",
       {"t.bmp"},
       {{"--folder-file", "f.txt"}}},
      // "--map=FILE" is "--map FILE"; the name after the first '=' is whole.
      {{"check", "--map=m.html", "t.bmp"},
       Reading::kRun,
       "check",
       {"t.bmp"},
       {{"--map", "m.html"}}},
      {{"check", "t.bmp", "--map=a=b.bmp"},
       Reading::kRun,
       "check",
       {"t.bmp"},
       {{"--map", "a=b.bmp"}}},
      {{"cut", "t", "--folder-file=f"}, Reading::kRun, "cut", {"t"}, {{"--folder-file", "f"}}},
      // An empty name is no map, whichever way it is given.
      {{"check", "t", "--map="}, Reading::kRun, "check", {"t"}, {{"--map", ""}}},
      {{"pack", "--", "--map=m", "o"}, Reading::kRun, "pack", {"--map=m", "o"}},
      // cut writes none of the files it names.
      {{"cut", "t", "t"}, Reading::kRun, "cut", {"t", "t"}},
      // Help asked for before anything wrong wins.
      {{"check", "t.bmp", "--help"}, Reading::kHelp, "check"},
      {{"check", "-h", "--frob"}, Reading::kHelp, "check"},
      {{"pieces", "x", "--help"}, Reading::kHelp, "pieces"},
      // The kit's own words come first, whatever follows them.
      {{"--help"}, Reading::kHelp},
      {{"-h", "check"}, Reading::kHelp},
      {{"help", "--frob"}, Reading::kHelp},
      {{"--version", "x"}, Reading::kVersion},
      {{}, Reading::kEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.line));
    const Reading reading = ReadKitLine(c.line);
    EXPECT_EQ(reading.verdict, c.verdict);
    EXPECT_EQ(reading.command == nullptr ? "" : reading.command->name, c.command);
    EXPECT_EQ(reading.wrong, "");
    if (c.verdict != Reading::kRun) continue;
    EXPECT_EQ(reading.given.arguments, c.arguments);
    EXPECT_EQ(reading.given.options, c.options);
  }
}

// Each mistake is told in one line, after "dravex-kit COMMAND: " (or
// "dravex-kit: " without a command), the first one met; with the user's
// words as short as these, the line fits an 80-column console.
TEST(KitCommandLine, EachMistakeIsToldInItsLine) {
  struct Case {
    std::vector<std::string> line;
    std::string command;  // "": the kit's own
    std::string wrong;
  };
  const Case cases[] = {
      // Too many arguments: from the last one expected on, quoted.
      {{"check", "a", "b"},
       "check",
       "2 arguments, not 1 ('a', 'b'); double-quote paths with blanks"},
      {{"cut", "t", "my", "s"},
       "cut",
       "3 arguments, not 2 ('my', 's'); double-quote paths with blanks"},
      {{"pack", "s", "o", "--", "-f"},
       "pack",
       "3 arguments, not 2 ('o', '-f'); double-quote paths with blanks"},
      {{"pieces", "x"}, "pieces", "1 argument, not 0 ('x'); double-quote paths with blanks"},
      // Too few, by the usage's names.
      {{"check"}, "check", "TEMPLATE is missing"},
      {{"check", "--force"}, "check", "TEMPLATE is missing"},
      {{"pack", "s"}, "pack", "OUT.bmp is missing"},
      {{"pack"}, "pack", "SKINDIR and OUT.bmp are missing"},
      {{"watch"}, "watch", "TEMPLATE and SKINDIR are missing"},
      {{"cut", "t"}, "cut", "SKINDIR is missing"},
      {{"cut", "--folder-file", "f"}, "cut", "TEMPLATE is missing"},
      // An option without its value, or given twice.
      {{"check", "t", "--map"}, "check", "--map needs a file name"},
      {{"cut", "t", "--folder-file"}, "cut", "--folder-file needs a file name"},
      {{"check", "t", "--force", "--force"}, "check", "--force is given twice"},
      {{"check", "--map=m", "t", "--map", "n"}, "check", "--map is given twice"},
      {{"pack", "s", "o", "--map", "m", "--map", "m"}, "pack", "--map is given twice"},
      // A value given to a flag.
      {{"check", "t", "--force=x"}, "check", "--force takes no value"},
      {{"guide", "o", "--force="}, "guide", "--force takes no value"},
      {{"pieces", "--help=x"}, "pieces", "--help takes no value"},
      {{"--version=1"}, "", "--version takes no value"},
      // An option the command does not take, even when help follows it.
      {{"check", "--frob", "--help"}, "check", "unknown option '--frob'"},
      {{"guide", "o", "--map", "m"}, "guide", "unknown option '--map'"},
      {{"guide", "o", "-x"}, "guide", "unknown option '-x'"},
      {{"guide", "o", "--map=m"}, "guide", "unknown option '--map'"},
      {{"cut", "t", "s", "--force"}, "cut", "unknown option '--force'"},
      // Options before the command; with no command at all, one the kit
      // does not know.
      {{"--force", "cut", "t", "s"},
       "cut",
       "--force comes before the command; options come after it"},
      {{"--map", "m", "check", "t"},
       "check",
       "--map comes before the command; options come after it"},
      {{"--map=m", "check", "t"}, "check", "--map comes before the command; options come after it"},
      {{"--force", "t"}, "", "unknown option '--force'"},
      {{"--verison"}, "", "unknown option '--verison'"},
      // A command the kit does not know.
      {{"frobnicate", "t"}, "", "unknown command 'frobnicate'"},
      {{"Guide"}, "", "unknown command 'Guide'"},
      {{"", "x"}, "", "unknown command ''"},
      {{"--", "guide"}, "", "unknown command '--'"},
      // An argument and the option standing in for it.
      {{"cut", "t", "s", "--folder-file", "f"},
       "cut",
       "SKINDIR and --folder-file FILE are both given; give one of them"},
      // A file the command writes may share its name with no other.
      {{"check", "t", "--map", "t"}, "check", "'t' is given as both TEMPLATE and --map MAP"},
      {{"pack", "s", "o", "--map", "o"}, "pack", "'o' is given as both OUT.bmp and --map MAP"},
      {{"pack", "o", "o"}, "pack", "'o' is given as both SKINDIR and OUT.bmp"},
      {{"watch", "t", "t"}, "watch", "'t' is given as both TEMPLATE and SKINDIR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.line));
    const Reading reading = ReadKitLine(c.line);
    EXPECT_EQ(reading.verdict, Reading::kWrong);
    EXPECT_EQ(reading.command == nullptr ? "" : reading.command->name, c.command);
    EXPECT_EQ(reading.wrong, c.wrong);
    const std::string line =
        "dravex-kit" + (c.command.empty() ? "" : " " + c.command) + ": " + c.wrong;
    EXPECT_LE(line.size(), 79u) << line;
  }
}

TEST(KitCommandLine, EachRowMakesItsSynopsis) {
  const std::map<std::string, std::string> expected = {
      {"guide", "guide OUT.bmp [--overlay] [--force]"},
      {"pack", "pack SKINDIR OUT.bmp [--map MAP] [--force]"},
      {"check", "check TEMPLATE [--map MAP] [--force]"},
      {"cut", "cut TEMPLATE {SKINDIR | --folder-file FILE}"},
      {"watch", "watch TEMPLATE SKINDIR"},
      {"pieces", "pieces"},
  };
  std::map<std::string, std::string> made;
  for (const Command& command : Commands()) made[command.name] = Synopsis(command);
  EXPECT_EQ(made, expected);
  EXPECT_EQ(FindCommand("frob"), nullptr);
}

}  // namespace
}  // namespace dravex::kit
