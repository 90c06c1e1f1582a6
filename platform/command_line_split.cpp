/*
 * Cuts a raw command line into pieces in one left-to-right scan, and tells from a path's first
 * three characters whether it is absolute. The scan moves a single index forward, first over
 * blanks and empty quoted pairs, then through a piece, until a piece comes out empty.
 */
#include "platform/command_line_split.h"

namespace dravex {

namespace {

bool IsSeparator(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  // What lies behind a NUL is not part of the line.
  line = line.substr(0, line.find('\0'));
  std::vector<std::string> pieces;
  std::size_t at = 0;
  for (;;) {
    // The index never passes the line's size, beyond which compare would throw; at the size itself
    // compare sees an empty rest, which ends this loop.
    for (;;) {
      while (at < line.size() && IsSeparator(line[at])) ++at;
      // An empty quoted piece where a piece would begin counts as a blank.
      if (line.compare(at, 2, "\"\"") != 0) break;
      at += 2;
    }
    std::string piece;
    while (at < line.size() && !IsSeparator(line[at])) {
      // A quote may also open in the middle of a piece: a"b c"d gives the one piece ab cd.
      if (line[at] == '"') {
        const std::size_t close = line.find('"', at + 1);
        const std::size_t end = close == std::string_view::npos ? line.size() : close;
        piece.append(line.substr(at + 1, end - at - 1));
        at = close == std::string_view::npos ? line.size() : close + 1;
      } else {
        piece.push_back(line[at++]);
      }
    }
    if (piece.empty()) return pieces;
    pieces.push_back(std::move(piece));
  }
}

namespace {

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool IsAbsoluteWindowsPath(std::string_view path) {
  if (path.size() >= 3 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    return !IsPathSeparator(path[2]);
  }
  const bool letter = path.size() >= 3 &&
                      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter && path[1] == ':' && IsPathSeparator(path[2]);
}

}  // namespace dravex
