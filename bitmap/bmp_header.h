// The headers of a BMP file, read into one plain struct and checked in steps
// of their own, so that loading and the template check share them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "bitmap/bitmap.h"
#include "bitmap/bmp_format.h"

namespace dravex {

class TStream;

struct BmpHeader {
  std::uint32_t header_size = 0;  // kCoreHeaderSize, else kInfoHeaderSize or more
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows stored top row first
  std::uint16_t planes = 0;
  std::uint16_t bit_count = 0;
  std::uint32_t compression = 0;
  std::uint32_t size_image = 0;
  std::uint32_t clr_used = 0;
  // Red, green, blue; from the mask block or the longer header's own bytes.
  std::array<std::uint32_t, 3> masks{};
  // The alpha mask at bytes 52 to 55 of a header that long; 0 otherwise.
  std::uint32_t alpha_mask = 0;
  bool core() const { return header_size == kCoreHeaderSize; }
};

// The kinds a template may be, from its bit count and compression.
enum class BmpKind {
  kIndexed1,
  kIndexed4,
  kIndexed8,
  kRle8,
  kRle4,
  kPlain16,
  kBitFields16,
  kRgb24,
  kPlain32,
  kBitFields32,
};

// What each kind is, answered here and nowhere else.

// Stored rows of colour-table indices at 1, 4 or 8 bits per pixel.
constexpr bool IsIndexed(BmpKind kind) {
  return kind == BmpKind::kIndexed1 || kind == BmpKind::kIndexed4 || kind == BmpKind::kIndexed8;
}

// Run-length coded indices, 8 or 4 bits each.
constexpr bool IsRunLength(BmpKind kind) {
  return kind == BmpKind::kRle8 || kind == BmpKind::kRle4;
}

// 16- or 32-bit pixel words split by the header's own channel masks.
constexpr bool HasBitFields(BmpKind kind) {
  return kind == BmpKind::kBitFields16 || kind == BmpKind::kBitFields32;
}

// The bits a pixel word of a 16- or 32-bit kind has: a 16-bit pixel has
// nothing above its low 16 bits for a mask to select.
constexpr std::uint32_t PixelWordBits(BmpKind kind) {
  return kind == BmpKind::kPlain16 || kind == BmpKind::kBitFields16 ? 0xFFFFu : ~0u;
}

// Where the picture's bytes go once the header is accepted.
struct BmpGeometry {
  std::int32_t width = 0;
  std::int32_t height = 0;  // rows, always positive
  bool bottom_up = true;
  std::uint64_t stride = 0;       // stored row at the file's bit count
  std::uint64_t pixel_bytes = 0;  // stride x height
};

// Reads the file header, the info header and the mask block (in this order),
// from the start of the stream. EReadError when the file ends inside them,
// EInvalidGraphic for a file that is not "BM", a header size the format does
// not have, or planes other than 1.
BmpHeader ReadBmpHeader(TStream& file);

// The pixel kind that the header's compression and bit count declare, or
// none for a combination that is refused.
std::optional<BmpKind> PixelKindOf(const BmpHeader& header);

// Entries of the colour table as stored: biClrUsed, else the full table at
// 1, 4 and 8 bits per pixel.
std::uint32_t ColourTableEntries(const BmpHeader& header);

// The picture's size and storage, or none when no image can be made of the
// header: a width below 1, a height of 0, a run-length picture stored top
// row first, or more storage than max_pixel_bytes at the file's bit count or
// at 24 bits.
std::optional<BmpGeometry> GeometryOf(const BmpHeader& header, BmpKind kind,
                                      std::uint64_t max_pixel_bytes);

}  // namespace dravex
