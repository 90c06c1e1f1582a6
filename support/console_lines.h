// The kit breaks a line longer than the console between words, each further
// part on a line of its own that starts with blanks. Tests that look at what
// a line says read the lines joined again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dravex::test {

// The console columns the kit fits its lines to.
inline constexpr std::size_t kConsoleColumns = 79;

// The columns UTF-8 text takes in a console: a Hangul or CJK character two,
// a combining mark none, anything else one.
std::size_t ConsoleColumns(std::string_view text);

// Whether `line` is a further part of the line that `head` began (as it was
// shown, without its end), `before` the line shown just before it: it starts
// two blanks further in than `head`, or a watch's line after its time, and
// its first word would not have fitted after `before`.
bool ContinuesLine(std::string_view head, std::string_view before, std::string_view line);

// The text with each further part joined to its line by one blank (LF or
// CR LF line ends, kept as they are).
std::string Unfitted(std::string_view text);
// The same for lines without their ends, as a console's screen shows them.
std::vector<std::string> Unfitted(const std::vector<std::string>& lines);

// Whether a line shown (without its end) fits the console: within its
// columns, or one word (a long path) after its leading blanks.
bool FitsTheConsole(std::string_view line);

}  // namespace dravex::test
