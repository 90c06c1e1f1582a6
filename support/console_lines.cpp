/*
 * Measures text in console columns and uses that to undo line breaking. Both forms of Unfitted
 * walk the lines in order and ask ContinuesLine about each one, keeping the line that began the
 * current run and the line shown just before. ContinuesLine recognises a further part by its
 * indent and by its first word being too wide for the line before.
 */
#include "support/console_lines.h"

#include <algorithm>

namespace dravex::test {

std::size_t ConsoleColumns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text counts its lead byte alone.
    if (at + length > text.size()) length = 1;
    // Text in a code page other than UTF-8: each byte a column.
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) length = 1;
    }
    // The mask strips the length marker from the lead byte. C3 A9 has length 2: 0xC3 & 0x1F = 3,
    // then 3 << 6 | 0x29 = 0xE9, one column.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) c = c << 6 | (text[at + i] & 0x3F);
    at += length;
    const bool combining = (c >= 0x0300 && c <= 0x036F) || c == 0x0E31 ||
                           (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFF00 && c <= 0xFF60);
    columns += combining ? 0 : wide ? 2 : 1;
  }
  return columns;
}

bool ContinuesLine(std::string_view head, std::string_view before, std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == 0 || start == std::string_view::npos) return false;
  // Two blanks past the line's own, or (the watch's lines) under the first
  // word after the time.
  const std::size_t own = std::min(head.find_first_not_of(' '), head.size());
  // Matches a line such as "12:34:56 text", whose text starts at column 9; the size test comes
  // first so that the indexes exist.
  const bool timed = head.size() > 9 && head[2] == ':' && head[5] == ':' && head[8] == ' ';
  if (start != own + 2 && !(timed && start == 9)) return false;
  const std::string_view word = line.substr(start, line.find(' ', start) - start);
  // After 75 columns a word of 4 makes 80, more than 79, so the break was forced. A word of 3
  // would have fitted, and the line stands on its own.
  return ConsoleColumns(before) + 1 + ConsoleColumns(word) > kConsoleColumns;
}

std::string Unfitted(std::string_view text) {
  std::string joined;
  // These view the caller's text, not `joined`, whose buffer may move as it grows.
  std::string_view head, before;
  bool first = true;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    const std::string_view line_end = end == std::string_view::npos          ? ""
                                      : !line.empty() && line.back() == '\r' ? "\r\n"
                                                                             : "\n";
    if (line_end == "\r\n") line.remove_suffix(1);
    if (!first && ContinuesLine(head, before, line)) {
      // The line end before this part goes.
      while (!joined.empty() && (joined.back() == '\n' || joined.back() == '\r')) joined.pop_back();
      joined.append(" ").append(line.substr(line.find_first_not_of(' ')));
    } else {
      joined.append(line);
      head = line;
    }
    joined.append(line_end);
    // The part as shown, not the joined line: a third part is measured against the second, while
    // `head` still gives the indent.
    before = line;
    first = false;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return joined;
}

std::vector<std::string> Unfitted(const std::vector<std::string>& lines) {
  std::vector<std::string> joined;
  std::string head, before;
  for (const std::string& line : lines) {
    if (!joined.empty() && ContinuesLine(head, before, line)) {
      joined.back().append(" ").append(line, line.find_first_not_of(' '));
    } else {
      joined.push_back(line);
      head = line;
    }
    before = line;
  }
  return joined;
}

bool FitsTheConsole(std::string_view line) {
  if (ConsoleColumns(line) <= kConsoleColumns) return true;
  // Leading blanks are skipped so that only a blank after the first word shows a place to break.
  const std::size_t start = line.find_first_not_of(' ');
  return line.find(' ', start) == std::string_view::npos;
}

}  // namespace dravex::test
