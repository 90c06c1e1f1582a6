// Writing a cut-out: the 24-bit BMP form with a 40-byte info header, rows
// bottom-up, each padded to whole 32-bit words.
#include <cstring>

#include "bitmap/bitmap.h"
#include "bitmap/bmp_format.h"
#include "bitmap/le_bytes.h"
#include "platform/errors.h"
#include "platform/file_stream.h"

namespace dravex {

namespace {

constexpr std::uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;

// The two headers of a 24-bit file of the image.
void FillHeaders(const TBitmap& image, std::uint8_t (&h)[kPixelOffset]) {
  const auto width = static_cast<std::uint32_t>(image.Width());
  const auto height = static_cast<std::uint32_t>(image.Height());
  const auto image_size = static_cast<std::uint32_t>(image.Stride()) * height;

  h[0] = 'B';
  h[1] = 'M';
  PutU32(h + 2, kPixelOffset + image_size);  // bfSize
  PutU16(h + 6, 0);                          // bfReserved1
  PutU16(h + 8, 0);                          // bfReserved2
  PutU32(h + 10, kPixelOffset);              // bfOffBits

  std::uint8_t* i = h + kFileHeaderSize;
  PutU32(i + 0, kInfoHeaderSize);   // biSize
  PutU32(i + 4, width);             // biWidth
  PutU32(i + 8, height);            // biHeight, positive: bottom row first
  PutU16(i + 12, 1);                // biPlanes
  PutU16(i + 14, 24);               // biBitCount
  PutU32(i + 16, kCompressionRgb);  // biCompression
  PutU32(i + 20, image_size);       // biSizeImage
  PutU32(i + 24, 0);                // biXPelsPerMeter
  PutU32(i + 28, 0);                // biYPelsPerMeter
  PutU32(i + 32, 0);                // biClrUsed
  PutU32(i + 36, 0);                // biClrImportant
}

}  // namespace

void TBitmap::SaveToFile(const std::string& path) const { Save(path, true); }

void TBitmap::SaveToNewFile(const std::string& path) const { Save(path, false); }

void TBitmap::SaveToSink(const std::function<void(const std::uint8_t*, std::size_t)>& sink) const {
  if (!Empty() && format_ != TPixelFormat::pf24bit) Raise<EInvalidGraphic>(kInvalidBitmap);
  if (Empty()) return;
  std::uint8_t headers[kPixelOffset];
  FillHeaders(*this, headers);
  sink(headers, sizeof headers);
  sink(pixels_.data(), pixels_.size());
}

std::vector<std::uint8_t> TBitmap::SaveToBytes() const {
  std::vector<std::uint8_t> bytes;
  SaveToSink([&](const std::uint8_t* data, std::size_t size) {
    // Grown and copied into: g++ 12 warns, wrongly, on inserting a range.
    const std::size_t at = bytes.size();
    bytes.resize(at + size);
    std::memcpy(bytes.data() + at, data, size);
  });
  return bytes;
}

void TBitmap::Save(const std::string& path, bool replace) const {
  if (!Empty() && format_ != TPixelFormat::pf24bit) Raise<EInvalidGraphic>(kInvalidBitmap);
  TFileStream file(path, replace ? FileMode::kCreate : FileMode::kCreateNew);
  if (!Empty()) {
    std::uint8_t headers[kPixelOffset];
    FillHeaders(*this, headers);
    // The file stores the bottom row first, as the image does: its storage
    // goes out as it stands, in the same write as the headers.
    const TFileStream::Piece pieces[] = {{headers, sizeof headers},
                                         {pixels_.data(), pixels_.size()}};
    file.WriteBuffers(pieces, 2);
  }
  file.Commit();
}

}  // namespace dravex
