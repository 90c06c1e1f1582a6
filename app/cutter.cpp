#include "app/cutter.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/layout_facts.h"
#include "platform/errors.h"
#include "platform/file_stream.h"

namespace dravex {

std::unique_ptr<TBitmap> TemplateBitmap;

namespace {

// Columns (or rows) first to first + count - 1 lie inside an image of
// `size` of them.
bool SpanInside(std::int32_t first, std::int32_t count, std::int32_t size) {
  return first >= 0 && std::int64_t{first} + count <= size;
}

// Whether the file's bytes are exactly `bytes`: its size is looked at first,
// so that a file of another size is never read.
bool FileHolds(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  try {
    TFileStream file(path, FileMode::kOpenRead);
    if (file.Size() != bytes.size()) return false;
    std::vector<std::uint8_t> held(bytes.size());
    return file.Read(held.data(), held.size()) == held.size() && held == bytes;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

void CopyRegion(const TBitmap& Source, TBitmap& Dest, std::int32_t X, std::int32_t Y,
                std::int32_t Width, std::int32_t Height) {
  if (Width <= 0) return;
  const std::size_t row_bytes = static_cast<std::size_t>(Width) * 3;
  for (std::int32_t r = 0; r < Height; ++r) {
    // A row index past the 32-bit range is out of range like any other.
    const std::int64_t source_row = std::int64_t{Y} + r;
    const std::uint8_t* from = Source.ScanLine(
        source_row > INT32_MAX ? std::int32_t{-1} : static_cast<std::int32_t>(source_row));
    // The column test follows the row test, so a template that is too short
    // reports its rows first.
    if (!SpanInside(X, Width, Source.Width()) || !SpanInside(0, Width, Dest.Width())) {
      Raise<EInvalidGraphicOperation>(kScanColumnOutOfRange);
    }
    std::uint8_t* to = Dest.ScanLine(r);
    std::memcpy(to, from + static_cast<std::size_t>(X) * 3, row_bytes);
  }
}

TBitmap CutPiece(const TBitmap& Source, std::int32_t X, std::int32_t Y, std::int32_t Width,
                 std::int32_t Height) {
  TBitmap piece;
  piece.SetPixelFormat(TPixelFormat::pf24bit);
  piece.SetWidth(Width);
  piece.SetHeight(Height);
  CopyRegion(Source, piece, X, Y, Width, Height);
  return piece;
}

bool LiesInside(const LayoutEntry& Piece, std::int32_t Width, std::int32_t Height) {
  // The rows as ScanLine tests them, the columns as CopyRegion does.
  return SpanInside(Piece.Y, Piece.Height, Height) && SpanInside(Piece.X, Piece.Width, Width);
}

bool CutRegion(std::int32_t X, std::int32_t Y, std::int32_t Width, std::int32_t Height,
               const char* Name, bool KeepEqual) {
  const TBitmap piece = CutPiece(*TemplateBitmap, X, Y, Width, Height);
  // No folder goes before the name: it resolves inside the skin folder.
  const std::string path = ShownFileName({Name, X, Y, Width, Height});
  if (KeepEqual && FileHolds(path, piece.SaveToBytes())) return false;
  piece.SaveToFile(path);
  return true;
}

}  // namespace dravex
