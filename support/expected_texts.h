// What the programs must print, written out here byte for byte rather than
// taken from the programs' own sources, so that a changed byte in them fails
// a test. The version too: a release changes it in project() and here.
#pragma once

#include <string_view>

namespace dravex::test {

// The version both programs print.
inline constexpr std::string_view kExpectedVersion = "0.11";

inline constexpr std::string_view kExpectedUsageText =
    "Dravex  v0.11\r\n"
    "Use: dravex.exe <templatefile> <skin directory>\r\n"
    "For example: dravex.exe c:\\work\\mytemplate.bmp c:\\games\\ragnarok\\skin\\myskin\r\n"
    "\r\n"
    "Notes:\r\n"
    " - the grayed health/skill bars are taken from the base window background\r\n"
    " - the top bar (fixed and stretched) is taken from the base window top bar\r\n"
    " - the base window buttons in zero-state are taken from the base window\r\n"
    "\r\n"
    "An example template should be in the .zip file you downloaded this program in.\r\n"
    "If it's not - mail me.\r\n";

// dravex-kit --version: this, then the commit the build was made from (as
// CMake found it: "3de0e8ee176e", "3de0e8ee176e-modified" or "commit
// unknown") and ")" at the end of the line.
inline constexpr std::string_view kExpectedKitVersionStart = "dravex-kit (Dravex) 0.11 (";

// The kit's lines that several tests look for, each written out once.

// A file the kit would write exists: "dravex-kit COMMAND: PATH" and this.
inline constexpr std::string_view kExpectedExistsRefusal =
    " exists; nothing written (--force writes over it)";

// check's verdict for a template that cuts whole, and its line for one that
// holds every piece.
inline constexpr std::string_view kExpectedWholeCutVerdict = "dravex would write all 198 pieces";
inline constexpr std::string_view kExpectedAllPiecesInside =
    "pieces: all 198 lie inside the template";

}  // namespace dravex::test
