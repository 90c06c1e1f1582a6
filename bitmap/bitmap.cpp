#include "bitmap/bitmap.h"

#include <cstdint>
#include <cstring>

#include "platform/errors.h"

namespace dravex {

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;
TBitmap::TBitmap(TBitmap&&) noexcept = default;
TBitmap& TBitmap::operator=(TBitmap&&) noexcept = default;

PixelBuffer::PixelBuffer(std::size_t size) {
  if (size == 0) return;
  // calloc hands large blocks over as fresh zero pages: no pass over them.
  data_ = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (data_ == nullptr) Raise<EOutOfResources>(kOutOfSystemResources);
  size_ = size;
}

PixelBuffer::PixelBuffer(std::size_t size, Uninitialized) {
  if (size == 0) return;
  data_ = static_cast<std::uint8_t*>(std::malloc(size));
  if (data_ == nullptr) Raise<EOutOfResources>(kOutOfSystemResources);
  size_ = size;
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return;
  if (Empty()) {
    format_ = format;
    return;
  }
  // Loading leaves every picture at 24 bits (the file's other kinds are
  // turned into 24-bit rows as they are read), so there is nothing left to
  // convert; no other format is ever made.
  Raise<EInvalidGraphic>(kInvalidBitmap);
}

void TBitmap::SetWidth(std::int32_t width) {
  if (width == width_) return;
  width_ = width;
  Allocate();
}

void TBitmap::SetHeight(std::int32_t height) {
  if (height == height_) return;
  height_ = height;
  Allocate();
}

void TBitmap::Allocate() {
  format_ = TPixelFormat::pf24bit;
  if (width_ < 1 || height_ < 1) {
    stride_ = width_ < 1 ? 0 : RowStride(static_cast<std::uint64_t>(width_), 24);
    pixels_ = PixelBuffer();
    return;
  }
  if (!Fits24BitStorage(static_cast<std::uint64_t>(width_), static_cast<std::uint64_t>(height_),
                        kMaxPixelBytes)) {
    Raise<EOutOfResources>(kOutOfSystemResources);
  }
  const std::uint64_t stride = RowStride(static_cast<std::uint64_t>(width_), 24);
  const std::uint64_t bytes = stride * static_cast<std::uint64_t>(height_);
  PixelBuffer pixels(static_cast<std::size_t>(bytes), PixelBuffer::Uninitialized{});
  // A new image is white; the padding behind each row is 0.
  std::memset(pixels.data(), 0xFF, pixels.size());
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * 3;
  if (row_bytes != stride) {
    for (std::int32_t row = 0; row < height_; ++row) {
      std::memset(pixels.data() + static_cast<std::size_t>(row) * stride + row_bytes, 0,
                  static_cast<std::size_t>(stride) - row_bytes);
    }
  }
  stride_ = stride;
  pixels_ = std::move(pixels);
}

void TBitmap::MakeBlack(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) Raise<EInvalidGraphic>(kInvalidBitmap);
  const std::uint64_t stride = RowStride(static_cast<std::uint64_t>(width), 24);
  // At most about 2^33 bytes a row times 2^31 rows: no wrap in 64 bits.
  const std::uint64_t bytes = stride * static_cast<std::uint64_t>(height);
  if (bytes > SIZE_MAX) Raise<EOutOfResources>(kOutOfSystemResources);
  PixelBuffer pixels(static_cast<std::size_t>(bytes));
  width_ = width;
  height_ = height;
  format_ = TPixelFormat::pf24bit;
  stride_ = stride;
  pixels_ = std::move(pixels);
}

std::size_t TBitmap::RowOffset(std::int32_t row) const {
  if (row < 0 || row >= height_ || Empty()) {
    Raise<EInvalidGraphicOperation>(kScanLineOutOfRange);
  }
  const auto stored = static_cast<std::size_t>(height_ - 1 - row);
  return stored * static_cast<std::size_t>(stride_);
}

std::uint8_t* TBitmap::ScanLine(std::int32_t row) { return pixels_.data() + RowOffset(row); }

const std::uint8_t* TBitmap::ScanLine(std::int32_t row) const {
  return pixels_.data() + RowOffset(row);
}

}  // namespace dravex
