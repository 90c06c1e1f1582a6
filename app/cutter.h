// Cutting the pieces of a skin out of the template.
#pragma once

#include <cstdint>
#include <memory>

#include "app/layout.h"
#include "bitmap/bitmap.h"

namespace dravex {

// The one program-wide image: the template, loaded and set to 24 bits by
// CutSkin (app/skin_cut.h) before the first piece is cut, freed after the
// last; dravex, dravex-kit cut and dravex-kit watch all cut through it.
extern std::unique_ptr<TBitmap> TemplateBitmap;

// Cuts the rectangle of TemplateBitmap whose top-left pixel is (X, Y) into a
// new 24-bit image of Width x Height (CutPiece) and saves it as Name followed
// by ".bmp", relative to the current directory. Errors pass to the caller.
// With KeepEqual, a file of that name whose bytes are the piece's already is
// left as it is (a file that cannot be read counts as different). Returns
// whether it saved the piece.
bool CutRegion(std::int32_t X, std::int32_t Y, std::int32_t Width, std::int32_t Height,
               const char* Name, bool KeepEqual = false);

// The piece a cut makes of the rectangle of Source at (X, Y), Width x
// Height: a new 24-bit image, before anything is saved. Errors in the order
// a run meets them: EOutOfResources for the piece's storage, then those of
// CopyRegion. dravex-kit check cuts every piece through this, so that it
// finds what a run would.
TBitmap CutPiece(const TBitmap& Source, std::int32_t X, std::int32_t Y, std::int32_t Width,
                 std::int32_t Height);
inline TBitmap CutPiece(const TBitmap& Source, const LayoutEntry& Piece) {
  return CutPiece(Source, Piece.X, Piece.Y, Piece.Width, Piece.Height);
}

// Whether the piece's rectangle lies inside an image of Width x Height
// pixels: for a rectangle of at least one pixel, exactly when CutPiece of it
// from such an image raises no error of the rows or columns.
bool LiesInside(const LayoutEntry& Piece, std::int32_t Width, std::int32_t Height);

// Copies the rectangle of Source at (X, Y), Width x Height, into the top-left
// corner of Dest, row by row from the top, bytes unchanged. A source row
// outside the template fails with the row-range error when it is fetched; a
// rectangle that reaches past either image's last column fails with
// EInvalidGraphicOperation "Scan line column out of range". Nothing is read
// or written outside a row.
void CopyRegion(const TBitmap& Source, TBitmap& Dest, std::int32_t X, std::int32_t Y,
                std::int32_t Width, std::int32_t Height);

}  // namespace dravex
