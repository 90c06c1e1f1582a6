// The kit's command table and its reader, asked directly: what each command
// line is read as, and the synopsis each row makes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kit/cli/command_table.h"
#include "kit/cli/reader.h"

namespace dravex::kit {
namespace {

TEST(KitCommandLine, EachLineIsReadAsTheTableSays) {
  using Options = std::map<std::string, std::string>;
  struct Case {
    std::vector<std::string> line;  // the command, then its words
    decltype(Reading::verdict) verdict;
    std::vector<std::string> arguments = {};
    Options options = {};
    std::string wrong = "";
  };
  const Case cases[] = {
      {{"check", "t.bmp"}, Reading::kRun, {"t.bmp"}},
      // Options anywhere, a flag without a value.
      {{"check", "--map", "m.html", "t.bmp", "--force"},
       Reading::kRun,
       {"t.bmp"},
       {{"--map", "m.html"}, {"--force", ""}}},
      // "--" ends the options; "-" alone is a name.
      {{"pack", "--", "-skin", "--force"}, Reading::kRun, {"-skin", "--force"}},
      {{"check", "-"}, Reading::kRun, {"-"}},
      // An option that replaces an argument.
      {{"cut", "t.bmp", "--folder-file", "f.txt"},
       Reading::kRun,
       {"t.bmp"},
       {{"--folder-file", "f.txt"}}},
      {{"cut", "t.bmp", "s", "--folder-file", "f.txt"},
       Reading::kWrong,
       {},
       {},
       "SKINDIR and --folder-file FILE are both given; give one of them"},
      // Help asked for before anything wrong wins; after it, the wrong.
      {{"check", "t.bmp", "--help"}, Reading::kHelp},
      {{"check", "-h", "--frob"}, Reading::kHelp},
      {{"check", "--frob", "--help"}, Reading::kWrong, {}, {}, "unknown option '--frob'"},
      // Wrong lines the help alone explains.
      {{"check", "t.bmp", "--map"}, Reading::kWrong},
      {{"check", "t.bmp", "--force", "--force"}, Reading::kWrong},
      {{"check"}, Reading::kWrong},
      {{"check", "a.bmp", "b.bmp"}, Reading::kWrong},
      {{"pieces", "x"}, Reading::kWrong},
      // A file the command writes may share its name with no other.
      {{"check", "t.bmp", "--map", "t.bmp"},
       Reading::kWrong,
       {},
       {},
       "'t.bmp' is given as both TEMPLATE and --map MAP"},
      {{"pack", "s", "o.bmp", "--map", "o.bmp"},
       Reading::kWrong,
       {},
       {},
       "'o.bmp' is given as both OUT.bmp and --map MAP"},
      {{"watch", "t", "t"}, Reading::kWrong, {}, {}, "'t' is given as both TEMPLATE and SKINDIR"},
      // cut writes none of the files it names.
      {{"cut", "t", "t"}, Reading::kRun, {"t", "t"}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& word : c.line) shown += word + " ";
    SCOPED_TRACE(shown);
    const Command* command = FindCommand(c.line[0]);
    ASSERT_NE(command, nullptr);
    const Reading reading =
        ReadCommandLine(*command, std::vector<std::string>(c.line.begin() + 1, c.line.end()));
    EXPECT_EQ(reading.verdict, c.verdict);
    EXPECT_EQ(reading.wrong, c.wrong);
    if (c.verdict != Reading::kRun) continue;
    EXPECT_EQ(reading.given.arguments, c.arguments);
    EXPECT_EQ(reading.given.options, c.options);
  }
}

TEST(KitCommandLine, EachRowMakesItsSynopsis) {
  const std::map<std::string, std::string> expected = {
      {"guide", "guide OUT.bmp [--force]"},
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
