// The check's map: the template as dravex reads it, every piece outlined in
// the colour of what the check found there, and a legend.
#pragma once

#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/colour.h"
#include "kit/render/finding.h"

namespace dravex::kit {

inline constexpr Colour kMapLegendGround{48, 48, 48};
inline constexpr Colour kMapLegendText{255, 255, 255};

// The band below the picture that holds the legend, and the least width the
// legend takes.
inline constexpr int kMapLegendHeight = 48;
inline constexpr int kMapLegendWidth = 164;

// The picture with every piece outlined on its edge, one finding per
// piece of SkinLayout, in its finding's colour: a clean piece one pixel
// wide; a warned or stopping one three pixels wide inside its rectangle (a
// piece under seven pixels across filled whole) and hatched inside that
// with diagonal lines every four pixels, where x + y is a multiple of 4. A
// piece not reached that reaches past the picture's edge is left out. Clean
// outlines go first, so that a warned or stopping piece's outline shows
// where they share pixels; the hatches before any outline, which all show
// whole. The legend goes in a band below the picture, which is widened to
// the legend's width when narrower; when that band would take the map past
// the pixel cap, the legend is drawn over the picture's top-left corner
// instead.
//
// The legend names what each Finding means to the command that drew the
// map, in order; a finding with an empty text has no line, and "not
// reached", which the picture does not show, none either.
TBitmap RenderCheckMap(const TBitmap& picture, const std::vector<PieceFinding>& pieces,
                       const Legend& legend = kCheckLegend);

}  // namespace dravex::kit
