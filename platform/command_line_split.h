// Splitting a whole command line into its pieces, as Delphi's run-time library
// does on Windows, and telling an absolute Windows path from the others:
// pure functions, so that their rules are tested everywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dravex {

// The pieces of the line, the program's own name first. Runs of characters
// with codes 1 to 32 separate pieces; a double quote opens a stretch that
// runs to the next double quote or to the end of the line, in which blanks
// belong to the piece; the quotes themselves are dropped and nothing escapes
// anything. A pair of double quotes where a piece would begin is skipped like
// a blank. The pieces end at the end of the line (or a NUL) or at the first
// piece that comes out empty, such as a lone double quote at the very end.
std::vector<std::string> SplitCommandLine(std::string_view line);

// Whether the path is one Explorer passes: from a drive's root ("C:\x.bmp",
// "C:/x.bmp"), or a network or device path ("\\server\share\x.bmp",
// "\\?\C:\x.bmp"). A name relative to the current folder or drive ("guide",
// "x.bmp", "C:x.bmp", "\x.bmp") is none.
bool IsAbsoluteWindowsPath(std::string_view path);

}  // namespace dravex
