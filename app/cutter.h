// Cutting the pieces of a skin out of the template.
#pragma once

#include <cstdint>
#include <memory>

#include "bitmap/bitmap.h"

namespace dravex {

// The one program-wide image: the template, loaded and set to 24 bits by the
// driver before the first cut, freed after the last.
extern std::unique_ptr<TBitmap> TemplateBitmap;

// Cuts the rectangle of TemplateBitmap whose top-left pixel is (X, Y) into a
// new 24-bit image of Width x Height and saves it as Name followed by ".bmp",
// relative to the current directory. Errors pass to the caller.
void CutRegion(std::int32_t X, std::int32_t Y, std::int32_t Width, std::int32_t Height,
               const char* Name);

// Copies the rectangle of Source at (X, Y), Width x Height, into the top-left
// corner of Dest, row by row from the top, bytes unchanged. A source row
// outside the template fails with the row-range error when it is fetched; a
// rectangle that reaches past either image's last column fails with
// EInvalidGraphicOperation "Scan line column out of range". Nothing is read
// or written outside a row.
void CopyRegion(const TBitmap& Source, TBitmap& Dest, std::int32_t X, std::int32_t Y,
                std::int32_t Width, std::int32_t Height);

}  // namespace dravex
