// The kit's own lines fit an 80-column console, broken between words.
#include "kit/commands/line_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "support/console_lines.h"

namespace dravex::kit {
namespace {

TEST(LineFit, ColumnsAsAConsoleShowsThem) {
  struct Case {
    std::string text;
    std::size_t columns;
  } const cases[] = {
      {"", 0},
      {"btn_ok.bmp", 10},
      {"pele ação", 9},                 // two-byte letters: one column each
      {"스킨 폴더", 9},                 // Hangul: two columns each
      {"\xE0\xB8\x81\xE0\xB8\xB4", 1},  // Thai ko kai and a vowel mark above it
      {"\xFF\xFE", 2},                  // stray bytes: one each
      {"\xE7\xE3o", 3},                 // code-page text: a byte a column
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Columns(c.text), c.columns) << c.text;
    // The tests' own count agrees, so that they read the lines back alike.
    EXPECT_EQ(test::ConsoleColumns(c.text), c.columns) << c.text;
  }
}

TEST(LineFit, LongLinesBreakBetweenWords) {
  const std::string words79 = std::string(39, 'a') + " " + std::string(39, 'b');
  const std::string long_word(100, 'p');
  struct Case {
    std::string what, line, fitted;
    std::size_t hang = 2;
    std::string read_back = "";  // empty: the line
  } const cases[] = {
      {"79 columns stay", words79, words79},
      {"80 break before the last word", words79 + "b",
       std::string(39, 'a') + "\n  " + std::string(40, 'b')},
      {"blanks at the break go", std::string(70, 'a') + "   " + std::string(20, 'b'),
       std::string(70, 'a') + "\n  " + std::string(20, 'b'), 2,
       std::string(70, 'a') + " " + std::string(20, 'b')},
      {"a word longer than the room stands alone", "see " + long_word + " there",
       "see\n  " + long_word + "\n  there"},
      {"a line's own indentation is kept, the parts two further in",
       "    " + std::string(70, 'a') + " " + std::string(10, 'b'),
       "    " + std::string(70, 'a') + "\n      " + std::string(10, 'b')},
      {"the watch's parts start under the first word after the time",
       "10:43:15 " + std::string(70, 'a') + " b",
       "10:43:15 " + std::string(70, 'a') + "\n         b", 9},
      {"wide letters count twice", std::string(60, 'a') + " " + "스킨스킨스킨스킨스킨",
       std::string(60, 'a') + "\n  " + "스킨스킨스킨스킨스킨"},
      {"a line of blanks only is left", std::string(100, ' '), std::string(100, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string fitted = FitLine(c.line, c.hang);
    EXPECT_EQ(fitted, c.fitted);
    // Read back as the tests read the kit's lines, it is the line again but
    // for the blanks at a break.
    EXPECT_EQ(test::Unfitted(fitted), c.read_back.empty() ? c.line : c.read_back);
    std::size_t start = 0;
    for (std::size_t end = fitted.find('\n'); start != std::string::npos;
         start = end == std::string::npos ? end : end + 1, end = fitted.find('\n', start)) {
      EXPECT_TRUE(test::FitsTheConsole(fitted.substr(start, end - start))) << fitted;
    }
  }
}

TEST(LineFit, EveryLineOfATextIsFittedAndItsEndsKept) {
  const std::string longer = std::string(50, 'a') + " " + std::string(50, 'b');
  EXPECT_EQ(FitLines("one\n" + longer + "\n\nlast"),
            "one\n" + std::string(50, 'a') + "\n  " + std::string(50, 'b') + "\n\nlast");
  EXPECT_EQ(FitLines(""), "");
  EXPECT_EQ(FitLines("a\n"), "a\n");
}

}  // namespace
}  // namespace dravex::kit
