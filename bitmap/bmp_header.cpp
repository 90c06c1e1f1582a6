// Reading and judging a BMP file's headers: the steps loading and the
// template check share.
#include "bitmap/bmp_header.h"

#include <algorithm>

#include "bitmap/le_bytes.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace dravex {

BmpHeader ReadBmpHeader(TStream& file) {
  std::uint8_t file_header[kFileHeaderSize];
  file.ReadBuffer(file_header, sizeof file_header);
  // bfSize and bfOffBits are not consulted: the pixel data lies behind the
  // colour table, wherever the file header says it does.
  if (file_header[0] != 'B' || file_header[1] != 'M') Raise<EInvalidGraphic>(kInvalidBitmap);

  BmpHeader header;
  std::uint8_t size_bytes[4];
  file.ReadBuffer(size_bytes, sizeof size_bytes);
  header.header_size = LeReader(size_bytes, 4).U32();

  if (header.header_size == kCoreHeaderSize) {
    std::uint8_t core[8];
    file.ReadBuffer(core, sizeof core);
    LeReader in(core, sizeof core);
    // The core fields are unsigned 16-bit: a height is never negative.
    header.width = in.U16();
    header.height = in.U16();
    header.planes = in.U16();
    header.bit_count = in.U16();
  } else if (header.header_size >= kInfoHeaderSize) {
    // The 36 bytes of the info header behind its size field, and the masks
    // at bytes 40 to 55 where a longer header holds them.
    std::uint8_t info[kInfoHeaderSize - 4 + kMaskBlockSize + kAlphaMaskSize] = {};
    const std::size_t take = std::min<std::uint64_t>(header.header_size - 4, sizeof info);
    file.ReadBuffer(info, take);
    file.Skip(header.header_size - 4 - take);
    LeReader in(info, sizeof info);
    header.width = in.I32();
    header.height = in.I32();
    header.planes = in.U16();
    header.bit_count = in.U16();
    header.compression = in.U32();
    header.size_image = in.U32();
    (void)in.U32();  // biXPelsPerMeter
    (void)in.U32();  // biYPelsPerMeter
    header.clr_used = in.U32();
    (void)in.U32();  // biClrImportant
    for (auto& mask : header.masks) mask = in.U32();
    header.alpha_mask = in.U32();
  } else {
    // 13 to 39: no header of the format has such a size.
    Raise<EInvalidGraphic>(kInvalidBitmap);
  }

  if (header.planes != 1) Raise<EInvalidGraphic>(kInvalidBitmap);

  // Behind a 40-byte header, the masks of a bit-fields picture have a block
  // of their own.
  const std::optional<BmpKind> kind = PixelKindOf(header);
  if (header.header_size == kInfoHeaderSize && kind && HasBitFields(*kind)) {
    std::uint8_t block[kMaskBlockSize];
    file.ReadBuffer(block, sizeof block);
    LeReader in(block, sizeof block);
    for (auto& mask : header.masks) mask = in.U32();
  }
  return header;
}

std::optional<BmpKind> PixelKindOf(const BmpHeader& header) {
  switch (header.compression) {
    case kCompressionRgb:
      switch (header.bit_count) {
        case 1: return BmpKind::kIndexed1;
        case 4: return BmpKind::kIndexed4;
        case 8: return BmpKind::kIndexed8;
        case 16: return BmpKind::kPlain16;
        case 24: return BmpKind::kRgb24;
        case 32: return BmpKind::kPlain32;
        default: return std::nullopt;
      }
    case kCompressionRle8:
      if (header.bit_count == 8) return BmpKind::kRle8;
      return std::nullopt;
    case kCompressionRle4:
      if (header.bit_count == 4) return BmpKind::kRle4;
      return std::nullopt;
    case kCompressionBitFields:
      if (header.bit_count == 16) return BmpKind::kBitFields16;
      if (header.bit_count == 32) return BmpKind::kBitFields32;
      return std::nullopt;
    default:
      // 4 and 5 carry embedded JPEG and PNG data; nothing above 3 is read.
      return std::nullopt;
  }
}

std::uint32_t ColourTableEntries(const BmpHeader& header) {
  if (header.clr_used != 0 && !header.core()) return header.clr_used;
  switch (header.bit_count) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

std::optional<BmpGeometry> GeometryOf(const BmpHeader& header, BmpKind kind,
                                      std::uint64_t max_pixel_bytes) {
  // 64-bit before negating, so that the most negative height is no trap.
  const std::int64_t height = header.height;
  const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
  if (header.width < 1 || rows == 0) return std::nullopt;
  if (IsRunLength(kind) && height < 0) return std::nullopt;

  BmpGeometry geometry;
  const auto width = static_cast<std::uint64_t>(header.width);
  // Both the stored picture, as its header declares it, and its 24-bit form
  // must fit under the cap; only the 24-bit form is ever held whole.
  const std::uint64_t stored_stride = RowStride(width, header.bit_count);
  if (stored_stride > max_pixel_bytes / rows || !Fits24BitStorage(width, rows, max_pixel_bytes)) {
    return std::nullopt;
  }
  geometry.width = header.width;
  geometry.height = static_cast<std::int32_t>(rows);
  geometry.bottom_up = header.height > 0;
  geometry.stride = stored_stride;
  geometry.pixel_bytes = stored_stride * rows;
  return geometry;
}

}  // namespace dravex
