/*
 * Breaks long lines at blanks, measuring in console columns instead of bytes. FitLines splits the
 * text at LF and hands each line to FitLine, which tries its blanks as breaks and measures each
 * candidate part with Columns. Columns decodes one code point after another and adds 0, 1 or 2 for
 * it. Malformed UTF-8 is measured byte by byte and stays in the text as it was.
 */
#include "kit/commands/line_fit.h"

#include <cstdint>

namespace dravex::kit {
namespace {

// The code point starting at `at`, and the bytes it takes; a stray byte is
// one column of its own.
char32_t CodePointAt(std::string_view text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t count = lead < 0x80         ? 1
                      : lead >> 5 == 0x6  ? 2
                      : lead >> 4 == 0xE  ? 3
                      : lead >> 3 == 0x1E ? 4
                                          : 1;
  // A sequence that the end of the text cuts short counts as a stray byte, which also keeps the
  // loop below from reading past the end.
  if (at + count > text.size()) count = 1;
  // The mask leaves the lead's payload bits: for three bytes 0x7F >> 3 is 0x0F, so a lead of 0xE2
  // contributes 2.
  char32_t point = count == 1 ? lead : lead & (0x7F >> count);
  for (std::size_t i = 1; i < count; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if (next >> 6 != 0x2) {
      // Only the lead is consumed, so the byte that broke the sequence is decoded afresh as a
      // possible lead.
      length = 1;
      return lead;
    }
    point = point << 6 | (next & 0x3F);
  }
  length = count;
  return point;
}

// U+200B, the zero width space, is no mark but takes no column either.
bool IsCombining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) ||
         (c >= 0x0E47 && c <= 0x0E4E) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200B;
}

bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    const char32_t c = CodePointAt(text, at, length);
    columns += IsCombining(c) ? 0 : IsWide(c) ? 2 : 1;
    at += length;
  }
  return columns;
}

std::string FitLine(std::string_view line, std::size_t hang) {
  if (Columns(line) <= kLineColumns) return std::string(line);
  std::size_t own = 0;
  while (own < line.size() && line[own] == ' ') ++own;
  const std::string indent(own + hang, ' ');
  std::string fitted;
  std::string_view rest = line;
  std::size_t room = kLineColumns;
  while (Columns(rest) > room) {
    // The last blank the part may end before; else the first one, past the
    // room, after a word too long for any line.
    std::size_t cut = std::string_view::npos;
    for (std::size_t at = rest.find(' ', own); at != std::string_view::npos;
         at = rest.find(' ', at + 1)) {
      // The first blank past the room ends the search; it becomes the cut only if no earlier blank
      // fitted, so an overlong word runs over alone.
      if (Columns(rest.substr(0, at)) > room) {
        if (cut == std::string_view::npos) cut = at;
        break;
      }
      cut = at;
    }
    if (cut == std::string_view::npos) break;
    std::size_t next = cut;
    while (next < rest.size() && rest[next] == ' ') ++next;
    // Only trailing blanks follow the cut; breaking here would add a line holding nothing but the
    // indent.
    if (next == rest.size()) break;
    // Blanks before the cut go with it.
    std::size_t end = cut;
    while (end > 0 && rest[end - 1] == ' ') --end;
    if (end <= own) break;
    fitted.append(rest.substr(0, end)).append("\n").append(indent);
    rest = rest.substr(next);
    own = 0;
    // Later parts carry the indent in `fitted`, not in `rest`, so the room shrinks by it: 4
    // leading blanks and a hang of 2 leave 79 - 6 = 73 columns.
    room = kLineColumns - indent.size();
  }
  return fitted.append(rest);
}

std::string FitLines(std::string_view text) {
  std::string fitted;
  fitted.reserve(text.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    fitted += FitLine(text.substr(0, end));
    // A last line without LF gets none added, while a final LF is kept because the text runs empty
    // after it.
    if (end == std::string_view::npos) break;
    fitted += '\n';
    text.remove_prefix(end + 1);
  }
  return fitted;
}

}  // namespace dravex::kit
