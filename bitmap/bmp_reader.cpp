// Reading a BMP file: the shared steps (headers, mask block, colour table,
// how many pixel bytes are taken) live here, once, for every kind.
#include <algorithm>
#include <array>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bmp_header.h"
#include "bitmap/le_bytes.h"
#include "bitmap/pixel_kinds.h"
#include "bitmap/run_length.h"
#include "platform/errors.h"
#include "platform/file_stream.h"

namespace dravex {

namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kMaxColourEntries = 256;

}  // namespace

BmpHeader ReadBmpHeader(TStream& file) {
  std::uint8_t file_header[14];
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
    // at bytes 40 to 51 where a longer header holds them.
    std::uint8_t info[48] = {};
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
  } else {
    // 13 to 39: no header of the format has such a size.
    Raise<EInvalidGraphic>(kInvalidBitmap);
  }

  if (header.planes != 1) Raise<EInvalidGraphic>(kInvalidBitmap);

  if (header.header_size == kInfoHeaderSize && header.compression == kBitFields &&
      (header.bit_count == 16 || header.bit_count == 32)) {
    std::uint8_t block[12];
    file.ReadBuffer(block, sizeof block);
    LeReader in(block, sizeof block);
    for (auto& mask : header.masks) mask = in.U32();
  }
  return header;
}

std::optional<BmpKind> KindOf(const BmpHeader& header) {
  switch (header.compression) {
    case 0:
      switch (header.bit_count) {
        case 1: return BmpKind::kIndexed1;
        case 4: return BmpKind::kIndexed4;
        case 8: return BmpKind::kIndexed8;
        case 16: return BmpKind::kPlain16;
        case 24: return BmpKind::kRgb24;
        case 32: return BmpKind::kPlain32;
        default: return std::nullopt;
      }
    case 1:
      if (header.bit_count == 8) return BmpKind::kRle8;
      return std::nullopt;
    case 2:
      if (header.bit_count == 4) return BmpKind::kRle4;
      return std::nullopt;
    case kBitFields:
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

std::optional<BmpGeometry> GeometryOf(const BmpHeader& header, BmpKind kind) {
  if (header.width < 1 || header.height == 0) return std::nullopt;
  const bool run_length = kind == BmpKind::kRle8 || kind == BmpKind::kRle4;
  if (run_length && header.height < 0) return std::nullopt;

  BmpGeometry geometry;
  // 64-bit before negating, so that the most negative height is no trap.
  const std::int64_t height = header.height;
  const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
  const auto width = static_cast<std::uint64_t>(header.width);
  // Both the stored picture, as its header declares it, and its 24-bit form
  // must fit under the cap; only the 24-bit form is ever held whole.
  const std::uint64_t stored_stride = RowStride(width, header.bit_count);
  const std::uint64_t stride24 = RowStride(width, 24);
  if (stored_stride > kMaxPixelBytes / rows || stride24 > kMaxPixelBytes / rows) {
    return std::nullopt;
  }
  geometry.width = header.width;
  geometry.height = static_cast<std::int32_t>(rows);
  geometry.bottom_up = header.height > 0;
  geometry.stride = stored_stride;
  geometry.pixel_bytes = stored_stride * rows;
  return geometry;
}

// Loading runs the reading steps in the order of the format: headers, mask
// block, colour table, then the image is made from the header and filled.
class BmpReader {
 public:
  static TBitmap Load(TStream& in) {
    TBitmap image;
    // An empty file is an empty image, not an error.
    if (in.Size() == 0) return image;

    const BmpHeader header = ReadBmpHeader(in);
    SourcePixels source;
    ReadColourTable(in, header, source.colours);

    const std::optional<BmpKind> kind = KindOf(header);
    if (!kind) Raise<EInvalidGraphic>(kInvalidBitmap);
    const std::optional<BmpGeometry> geometry = GeometryOf(header, *kind);
    if (!geometry) Raise<EInvalidGraphic>(kInvalidBitmap);
    source.kind = *kind;
    source.masks = header.masks;

    image.width_ = geometry->width;
    image.height_ = geometry->height;
    image.bottom_up_ = geometry->bottom_up;
    // The pixel-data rule: biSizeImage bytes, or the whole picture when it is
    // 0; never more than the file has left.
    std::uint64_t take = header.size_image != 0 ? header.size_image : geometry->pixel_bytes;
    take = std::min(take, in.Remaining());

    if (*kind == BmpKind::kRle8 || *kind == BmpKind::kRle4) {
      image.format_ = TPixelFormat::pf24bit;
      image.stride_ = RowStride(static_cast<std::uint64_t>(geometry->width), 24);
      image.pixels_ = PixelBuffer(static_cast<std::size_t>(image.stride_ * geometry->height));
      ExpandRunLength(in, take, *kind == BmpKind::kRle4, source.colours, image.pixels_.data(),
                      image.stride_, geometry->width, geometry->height);
      return image;
    }

    if (*kind == BmpKind::kRgb24) {
      // Stored rows go into the image exactly as the file holds them, padding
      // included; what the file does not supply keeps its initial value, 0.
      image.format_ = TPixelFormat::pf24bit;
      image.stride_ = geometry->stride;
      image.pixels_ = PixelBuffer(static_cast<std::size_t>(geometry->pixel_bytes));
      in.Read(image.pixels_.data(),
              static_cast<std::size_t>(std::min(take, geometry->pixel_bytes)));
      return image;
    }

    // Every other kind is turned into 24-bit rows as it is read, a block of
    // stored rows at a time, so that the stored picture is never held whole.
    image.format_ = TPixelFormat::pf24bit;
    image.stride_ = RowStride(static_cast<std::uint64_t>(geometry->width), 24);
    image.pixels_ = PixelBuffer(static_cast<std::size_t>(image.stride_ * geometry->height));
    DecodeRows(in, std::min(take, geometry->pixel_bytes), *geometry, *RowDecoder::For(source),
               image);
    return image;
  }

 private:
  // Stored rows, in the file's order, through the decoder of their kind into
  // the image's 24-bit rows (kept in the same order). The rows the file does
  // not supply are decoded from zero bytes, their initial value, as are the
  // missing bytes of a row cut short.
  static void DecodeRows(TStream& in, std::uint64_t take, const BmpGeometry& geometry,
                         const RowDecoder& decoder, TBitmap& image) {
    const auto stride = static_cast<std::size_t>(geometry.stride);
    const std::size_t rows_per_block = std::max<std::size_t>(1, kBlockBytes / stride);
    std::vector<std::uint8_t> block(rows_per_block * stride);
    std::uint8_t* out = image.pixels_.data();
    const auto out_stride = static_cast<std::size_t>(image.stride_);
    for (std::int32_t row = 0; row < geometry.height;) {
      const std::size_t rows =
          std::min<std::size_t>(rows_per_block, static_cast<std::size_t>(geometry.height - row));
      const std::size_t want = rows * stride;
      const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(want, take));
      const std::size_t read = got == 0 ? 0 : in.Read(block.data(), got);
      take -= read;
      std::fill(block.begin() + static_cast<std::ptrdiff_t>(read),
                block.begin() + static_cast<std::ptrdiff_t>(want), std::uint8_t{0});
      for (std::size_t i = 0; i < rows; ++i, ++row) {
        decoder.Decode(block.data() + i * stride, out + static_cast<std::size_t>(row) * out_stride,
                       geometry.width);
      }
    }
  }

  // Stored rows read at a time: small enough to stay in the cache.
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  // The table is read in one piece and must be there whole, however many
  // entries the header declares; at most 256 of them are kept and the rest
  // are read past. The pixel data starts behind the last entry.
  static void ReadColourTable(TStream& in, const BmpHeader& header, ColourTable& colours) {
    const std::uint64_t entry_size = header.core() ? 3 : 4;
    const std::uint64_t entries = ColourTableEntries(header);
    if (in.Remaining() / entry_size < entries) Raise<EReadError>(kStreamReadError);
    const std::uint64_t kept = std::min<std::uint64_t>(entries, kMaxColourEntries);
    std::uint8_t table[kMaxColourEntries * 4];
    in.ReadBuffer(table, static_cast<std::size_t>(kept * entry_size));
    for (std::size_t i = 0; i < kept; ++i) {
      const std::uint8_t* entry = table + i * entry_size;
      colours[i] = {entry[0], entry[1], entry[2]};
    }
    in.Skip((entries - kept) * entry_size);
  }
};

void TBitmap::LoadFromStream(TStream& stream) { *this = BmpReader::Load(stream); }

void TBitmap::LoadFromFile(const std::string& path) {
  TFileStream file(path, FileMode::kOpenRead);
  LoadFromStream(file);
}

}  // namespace dravex
