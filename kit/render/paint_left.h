// Which pieces the author has still to paint: those whose own pixels are
// still what `dravex-kit guide` draws there. Each pixel counts for the piece
// the guide draws on top of it (a container only for what its inner pieces
// leave uncovered); the label's letters count for none, since a guide of
// other lettering may lie under the paint. The guide's pixels are worked out
// piece by piece, never by drawing a guide.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "kit/render/finding.h"

namespace dravex::kit {

// For each piece of SkinLayout: not painted when every pixel it counts is the
// guide's fill or outline there, partly painted when at least half are,
// else painted. Pieces of one rectangle share one state; a piece that
// counts no pixel (all covered, or past the picture's edge) is painted.
std::vector<Paint> PaintLeft(const TBitmap& picture);

// The pieces left to paint, not painted and partly painted together.
std::size_t StillToPaint(const std::vector<Paint>& paint);

// ", 12 still to paint" for a line that tells of a cut; empty for none.
std::string StillToPaintText(std::size_t count);

}  // namespace dravex::kit
