// What makes a kit command line a template dropped onto dravex-kit.exe: the
// decision alone, as a pure function of the console, the words and what the
// file system says of them. The drop itself runs under Wine (tests/wine).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/commands/drop.h"

namespace dravex::kit {
namespace {

TEST(Drop, OnlyAbsoluteExistingPathsInAnOwnConsoleAreADrop) {
  using K = PathKind;
  using A = DropAction;
  struct Case {
    const char* name;
    bool own_console;
    std::vector<std::string> words;
    std::vector<PathKind> kinds;
    DropAction action;
  };
  const std::string t = "C:\\skins\\t.bmp", u = "\\\\server\\share\\u.bmp", d = "C:\\skins";
  const Case cases[] = {
      {"OneTemplate", true, {t}, {K::kFile}, A::kCheck},
      {"OneOnAShare", true, {u}, {K::kFile}, A::kCheck},
      // Read by its first bytes, whatever its name says: a painter's working
      // file as much as an exported picture, or a name without a kind.
      {"APhotoshopFile", true, {"C:\\skins\\t.psd"}, {K::kFile}, A::kCheck},
      {"ALargeDocument", true, {"C:\\skins\\t.psb"}, {K::kFile}, A::kCheck},
      {"AKritaFile", true, {"C:\\skins\\t.kra"}, {K::kFile}, A::kCheck},
      {"AnOpenRasterFile", true, {"C:\\skins\\t.ora"}, {K::kFile}, A::kCheck},
      {"ANameWithoutAKind", true, {"C:\\skins\\template"}, {K::kFile}, A::kCheck},
      {"TwoWorkingFiles",
       true,
       {"C:\\skins\\t.psd", "C:\\skins\\t.kra"},
       {K::kFile, K::kFile},
       A::kExplain},
      {"AFolder", true, {d}, {K::kFolder}, A::kExplain},
      {"TwoFiles", true, {t, u}, {K::kFile, K::kFile}, A::kExplain},
      {"AFileAndAFolder", true, {t, d}, {K::kFile, K::kFolder}, A::kExplain},
      {"ThreeFiles", true, {t, u, t}, {K::kFile, K::kFile, K::kFile}, A::kExplain},
      // Double-clicked: no argument, the usage as today.
      {"NoArgument", true, {}, {}, A::kNone},
      // A command line typed into the Run box is read as a command line.
      {"ACommand", true, {"guide"}, {K::kNothing}, A::kNone},
      {"ACommandThatIsAFileHere", true, {"guide"}, {K::kFile}, A::kNone},
      {"ARelativeFile", true, {"t.bmp"}, {K::kFile}, A::kNone},
      {"AMissingFile", true, {t}, {K::kNothing}, A::kNone},
      {"OneOfTwoMissing", true, {t, u}, {K::kFile, K::kNothing}, A::kNone},
      {"ACommandAndAFile", true, {"check", t}, {K::kNothing, K::kFile}, A::kNone},
      {"AFileAndAnOption", true, {t, "--map"}, {K::kFile, K::kNothing}, A::kNone},
      // In a prompt, a script or another program's console: never a drop.
      {"SharedConsole", false, {t}, {K::kFile}, A::kNone},
      {"SharedConsoleFolder", false, {d}, {K::kFolder}, A::kNone},
      {"SharedConsoleTwoFiles", false, {t, u}, {K::kFile, K::kFile}, A::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadDrop(c.own_console, c.words, c.kinds), c.action) << c.name;
  }
}

}  // namespace
}  // namespace dravex::kit
