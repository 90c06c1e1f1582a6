// The check's map: the template as dravex reads it, every piece outlined in
// the colour of what the check found there, and a legend.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/colour.h"

namespace dravex::kit {

enum class PieceState {
  kClean,   // inside the template, nothing found
  kWarned,  // touched by a warning
  kStop,    // the piece a dravex run would stop on
  kAbsent,  // reaches past the template's edge, after the stop: not drawn
};

inline constexpr Colour kMapClean{0, 200, 0};
inline constexpr Colour kMapWarned{255, 200, 0};
inline constexpr Colour kMapStop{255, 0, 0};
inline constexpr Colour kMapLegendGround{48, 48, 48};
inline constexpr Colour kMapLegendText{255, 255, 255};

// The band below the picture that holds the legend, and the least width the
// legend takes.
inline constexpr int kMapLegendHeight = 48;
inline constexpr int kMapLegendWidth = 164;

// The picture with every piece outlined on its edge, one state per
// SkinLayout entry: a clean piece one pixel wide; a warned or stopping one
// three pixels wide inside its rectangle (a piece under seven pixels across
// filled whole) and hatched inside that with diagonal lines every four
// pixels, where x + y is a multiple of 4. Clean outlines go first, so that a
// warned or stopping piece's outline shows where they share pixels; the
// hatches before any outline, which all show whole. The legend goes
// in a band below the picture, which is widened to the legend's width when
// narrower; when that band would take the map past the pixel cap, the
// legend is drawn over the picture's top-left corner instead.
//
// The legend names what kClean, kWarned and kStop mean to the command that
// drew the map, in that order; a state with an empty text has no line.
using MapLegend = std::array<std::string_view, 3>;
inline constexpr MapLegend kCheckMapLegend{"no problem", "warning", "dravex stops here"};
TBitmap RenderCheckMap(const TBitmap& picture, const std::vector<PieceState>& states,
                       const MapLegend& legend = kCheckMapLegend);

}  // namespace dravex::kit
