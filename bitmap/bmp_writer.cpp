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
}

}  // namespace

void TBitmap::SaveToFile(const std::string& path) const {
  if (!Empty() && format_ != TPixelFormat::pf24bit) Raise<EInvalidGraphic>(kInvalidBitmap);
  TFileStream file(path, FileMode::kCreate);
  if (!Empty()) {
    std::uint8_t headers[kPixelOffset];
    FillHeaders(*this, headers);
    const std::size_t stride = static_cast<std::size_t>(stride_);
    const std::size_t bytes = stride * static_cast<std::size_t>(height_);
    // The file stores the bottom row first. Images made here are kept that
    // way, so their storage goes out as it stands, with the headers in the
    // same write; an image kept top row first has its rows turned over.
    std::vector<std::uint8_t> turned;
    const std::uint8_t* rows = pixels_.data();
    if (!bottom_up_) {
      turned.resize(bytes);
      for (std::int32_t row = 0; row < height_; ++row) {
        std::memcpy(turned.data() + static_cast<std::size_t>(height_ - 1 - row) * stride,
                    ScanLine(row), stride);
      }
      rows = turned.data();
    }
    const TFileStream::Piece pieces[] = {{headers, sizeof headers}, {rows, bytes}};
    file.WriteBuffers(pieces, 2);
  }
  file.Commit();
}

}  // namespace dravex
