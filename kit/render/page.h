// The map as a page for a browser: the template as dravex reads it, every
// piece at its rectangle in the colour of what was found there and named,
// with the command's own report at the top. One file that asks for nothing
// from anywhere: its script and style are inline, allowed by their hashes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bitmap.h"
#include "kit/render/finding.h"

namespace dravex::kit {

struct PageContent {
  std::string title;
  std::vector<std::string> report;  // the command's lines, as it prints them
  Legend legend = kCheckLegend;
  // One of each per piece of SkinLayout: what was found there, and every
  // finding's line that touches the piece.
  std::vector<PieceFinding> pieces;
  std::vector<std::vector<std::string>> notes;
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
