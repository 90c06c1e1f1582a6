// The map as a page for a browser: the template as dravex reads it, every
// piece at its rectangle in the colour of what was found there and named,
// with the command's own report at the top. One file that asks for nothing
// from anywhere: its script and style are inline, allowed by their hashes.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bitmap.h"

namespace dravex::kit {

enum class PageState {
  kClean,       // nothing found
  kWarned,      // touched by a finding
  kStop,        // where a dravex run would stop
  kNotReached,  // after the stop: a run never gets there
};

struct PagePiece {
  PageState state = PageState::kClean;
  std::vector<std::string> notes;  // every finding that touches the piece
};

struct PageContent {
  std::string title;
  std::vector<std::string> report;    // the command's lines, as it prints them
  std::array<std::string, 4> legend;  // what each PageState means, in order
  std::vector<PagePiece> pieces;      // one per SkinLayout entry
};

// Whether a map of this name is the page: it ends in ".html" or ".htm", in
// any letter case.
bool IsPagePath(std::string_view path);

// Text made safe inside HTML elements and attribute values.
std::string EscapeHtml(std::string_view text);

// A JSON string literal that may stand inside a <script> element: "<", ">"
// and "&", and U+2028 and U+2029, as \u escapes too.
std::string JsonString(std::string_view text);

// The whole page, handed to `out` in pieces as it is made. The picture is
// 24-bit.
void WritePage(const TBitmap& picture, const PageContent& content,
               const std::function<void(std::string_view)>& out);
// The same, in one string.
std::string RenderPage(const TBitmap& picture, const PageContent& content);

}  // namespace dravex::kit
