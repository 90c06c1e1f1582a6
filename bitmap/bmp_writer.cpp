// Writing a cut-out: the 24-bit BMP form with a 40-byte info header, rows
// bottom-up, each padded to whole 32-bit words.
#include <cstring>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/le_bytes.h"
#include "platform/errors.h"
#include "platform/file_stream.h"

namespace dravex {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;

// The whole file in one block: the two headers and the pixel data, in this
// order, so that it reaches the disk in one write.
std::vector<std::uint8_t> EncodeBmp24(const TBitmap& image) {
  const auto width = static_cast<std::uint32_t>(image.Width());
  const auto height = static_cast<std::uint32_t>(image.Height());
  const auto stride = static_cast<std::uint32_t>(image.Stride());
  const std::uint32_t image_size = stride * height;
  std::vector<std::uint8_t> file(kPixelOffset + std::size_t{image_size}, 0);

  std::uint8_t* h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  PutU32(h + 2, kPixelOffset + image_size);  // bfSize
  PutU16(h + 6, 0);                          // bfReserved1
  PutU16(h + 8, 0);                          // bfReserved2
  PutU32(h + 10, kPixelOffset);              // bfOffBits

  std::uint8_t* i = h + kFileHeaderSize;
  PutU32(i + 0, kInfoHeaderSize);  // biSize
  PutU32(i + 4, width);            // biWidth
  PutU32(i + 8, height);           // biHeight, positive: bottom row first
  PutU16(i + 12, 1);               // biPlanes
  PutU16(i + 14, 24);              // biBitCount
  PutU32(i + 16, 0);               // biCompression
  PutU32(i + 20, image_size);      // biSizeImage
  PutU32(i + 24, 0);               // biXPelsPerMeter
  PutU32(i + 28, 0);               // biYPelsPerMeter
  PutU32(i + 32, 0);               // biClrUsed
  PutU32(i + 36, 0);               // biClrImportant

  std::uint8_t* out = h + kPixelOffset;
  for (std::int32_t row = image.Height() - 1; row >= 0; --row, out += stride) {
    std::memcpy(out, image.ScanLine(row), stride);
  }
  return file;
}

}  // namespace

void TBitmap::SaveToFile(const std::string& path) const {
  if (!Empty() && format_ != TPixelFormat::pf24bit) Raise<EInvalidGraphic>(kInvalidBitmap);
  TFileStream file(path, FileMode::kCreate);
  if (!Empty()) {
    const std::vector<std::uint8_t> bytes = EncodeBmp24(*this);
    file.WriteBuffer(bytes.data(), bytes.size());
  }
  file.Commit();
}

}  // namespace dravex
