// Splitting a Windows command line into the program name and arguments, and
// the absolute paths Explorer passes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/command_line_split.h"

namespace dravex {
namespace {

// Drives two functions from tables of literal inputs and expected results. Each SplitCase row
// becomes a separately named test through the parameterised fixture, while the path rows are
// looped over inside a single test. Rows share no state, so their order is free and a further rule
// needs only another row.
struct SplitCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // A std::string because a row may contain a NUL: EndsAtNul passes length 5 to keep the "b"
  // behind it, which a plain C string would drop.
  std::string line;
  std::vector<std::string> pieces;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in SplitCase's namespace.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesThePieces) {
  EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().pieces);
}

using V = std::vector<std::string>;
// Quotes group without splitting: a"b c"d gives the one piece ab cd. A backslash stays literal
// even before a quote, so "c:\skins\" closes at its last quote and next is a piece of its own.
const SplitCase kCases[] = {
    {"Plain", "dravex.exe t.bmp skin", V{"dravex.exe", "t.bmp", "skin"}},
    {"RunsOfBlanksAndControls", "  dravex.exe \t t.bmp\x01\x1F\r\nskin  ",
     V{"dravex.exe", "t.bmp", "skin"}},
    {"QuotedBlanksBelongToThePiece", "\"c:\\my dir\\dravex.exe\" \"my t.bmp\" skin",
     V{"c:\\my dir\\dravex.exe", "my t.bmp", "skin"}},
    {"QuotesInsideAPiece", "x a\"b c\"d e", V{"x", "ab cd", "e"}},
    {"NoEscapes", "x \"c:\\skins\\\" next", V{"x", "c:\\skins\\", "next"}},
    {"BackslashQuoteIsNoEscape", "x a\\\"b c", V{"x", "a\\b c"}},
    {"EmptyQuotedPieceIsNotCounted", "x \"\" t.bmp", V{"x", "t.bmp"}},
    {"SeveralEmptyPairs", "x \"\"\"\" \"\" t.bmp \"\"", V{"x", "t.bmp"}},
    {"PairBeforeAPiece", "x \"\"abc", V{"x", "abc"}},
    {"PairInsideAPiece", "x ab\"\"c", V{"x", "abc"}},
    {"QuoteRunsToTheEnd", "x \"a b", V{"x", "a b"}},
    {"LoneQuoteAtTheEnd", "x a \"", V{"x", "a"}},
    {"TripleQuoteAtTheEnd", "x a \"\"\"", V{"x", "a"}},
    {"QuotedBlankIsAPiece", "x \" \" y", V{"x", " ", "y"}},
    {"HighBytesAreCharacters", "x \xE4\xF6 \xFF", V{"x", "\xE4\xF6", "\xFF"}},
    // The Windows side splits the UTF-8 form of its UTF-16 line: separators
    // and quotes are ASCII, never part of a longer character.
    {"LatinNames", "dravex.exe \"mod\xC3\xA8le \xC3\xA9.bmp\" skin\xC3\xBC",
     V{"dravex.exe", "mod\xC3\xA8le \xC3\xA9.bmp", "skin\xC3\xBC"}},
    {"KoreanNames",
     "dravex.exe \xED\x85\x9C\xED\x94\x8C\xEB\xA6\xBF.bmp \"\xEC\x8A\xA4\xED\x82\xA8 "
     "\xED\x8F\xB4\xEB\x8D\x94\"",
     V{"dravex.exe", "\xED\x85\x9C\xED\x94\x8C\xEB\xA6\xBF.bmp",
       "\xEC\x8A\xA4\xED\x82\xA8 \xED\x8F\xB4\xEB\x8D\x94"}},
    {"ThaiNameQuotedInside",
     "x a\"\xE0\xB8\xAA \xE0\xB8\x81\""
     "b",
     V{"x",
       "a\xE0\xB8\xAA \xE0\xB8\x81"
       "b"}},
    {"EndsAtNul", std::string("x a\0b", 5), V{"x", "a"}},
    {"Empty", "", V{}},
    {"BlanksOnly", " \t ", V{}},
    {"ProgramOnly", "dravex.exe", V{"dravex.exe"}},
};

INSTANTIATE_TEST_SUITE_P(Rules, SplitCommandLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsPath, AbsolutePathsAreWhatExplorerPasses) {
  struct Case {
    const char* path;
    bool absolute;
  };
  // An absolute path here starts with an ASCII letter, a colon and a slash of either kind, or with
  // exactly two slashes; three are refused.
  const Case cases[] = {
      {"C:\\x.bmp", true},
      {"c:\\Users\\me\\My Skins\\t.bmp", true},
      {"Z:/tmp/t.bmp", true},
      {"C:\\", true},
      {"\\\\server\\share\\x.bmp", true},
      {"//server/share/x.bmp", true},
      {"\\\\?\\C:\\x.bmp", true},
      {"\\\\.\\C:\\x.bmp", true},
      // Relative to the current folder, or to a drive's current folder.
      {"guide", false},
      {"x.bmp", false},
      {".\\x.bmp", false},
      {"..\\x.bmp", false},
      {"C:x.bmp", false},
      {"C:", false},
      {"\\x.bmp", false},
      {"/x.bmp", false},
      {"\\\\\\x.bmp", false},
      {"1:\\x.bmp", false},
      {"\xC3\xA9:\\x.bmp", false},
      {"", false},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed path tells which row
  // failed.
  for (const Case& c : cases) EXPECT_EQ(IsAbsoluteWindowsPath(c.path), c.absolute) << c.path;
}

}  // namespace
}  // namespace dravex
