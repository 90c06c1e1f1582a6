// Expanding run-length coded pixels (RLE8 and RLE4) straight into 24-bit
// rows.
//
// The expansion goes to colours at once rather than to indices, because the
// pixels the codes leave unset must be black whatever entry 0 of the colour
// table holds.
#pragma once

#include <cstdint>

#include "bitmap/pixel_kinds.h"

namespace dravex {

class TBitmap;
class TStream;
struct LoadNotes;

// Decodes `bytes` compressed bytes of a kRle8 or kRle4 picture from the
// stream (which must hold them) into the image, which is black beforehand;
// the first decoded row is its bottom row. Codes that run past a row's end,
// past the last row or past the bytes handed over stop cleanly: pixels
// outside the picture are dropped and decoding ends at the first code that
// cannot be complete; what no code set stays black. Nothing is read or written outside the bytes
// and rows given. With notes (begun for this picture), the pixels left unset and why and the
// indices past the colour table are recorded as well.
void ExpandRunLength(TStream& in, std::uint64_t bytes, BmpKind kind, const ColourTable& colours,
                     TBitmap& image, LoadNotes* notes);

}  // namespace dravex
