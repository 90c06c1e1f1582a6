// A small built-in pixel font for the guide's labels: 3 x 5 pixel glyphs of
// the characters that piece names are made of (letters, digits, "_").
#pragma once

#include <array>
#include <cstdint>

namespace dravex::kit {

inline constexpr int kGlyphWidth = 3;
inline constexpr int kGlyphHeight = 5;
// A glyph and the blank column or row that follows it.
inline constexpr int kCellWidth = kGlyphWidth + 1;
inline constexpr int kCellHeight = kGlyphHeight + 1;

// Five rows, top first; in each, bit 2 is the left column and bit 0 the
// right one.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;

// The glyph of a character, or nullptr for a character the font lacks.
// Letters of either case share a glyph.
const Glyph* GlyphOf(char c);

// Whether pixel (x, y) of a glyph, counted from its top-left corner, is set.
inline bool GlyphPixel(const Glyph& glyph, int x, int y) {
  return ((glyph[static_cast<std::size_t>(y)] >> (kGlyphWidth - 1 - x)) & 1) != 0;
}

}  // namespace dravex::kit
