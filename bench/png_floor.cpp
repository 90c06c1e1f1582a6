#include "bench/png_floor.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace dravex::bench {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kIhdrEnd = 8 + 8 + 13 + 4;  // the signature, then IHDR with its CRC
// Rows are inflated a batch at a time, so that zlib stays in its fast loop (which needs room
// for a whole match) and the rows are un-filtered while they are still in the cache.
constexpr std::size_t kBatchBytes = 64 * 1024;

std::uint32_t GetU32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// The Paeth predictor without branches: the nearest of a, b and c to a + b - c, ties to a then
// b, worked out from where 3c - (a + b) falls against the lower and higher of a and b.
int Paeth(int a, int b, int c) {
  const int threshold = c * 3 - (a + b);
  const int low = std::min(a, b), high = std::max(a, b);
  const int not_low = high <= threshold ? low : c;
  return threshold <= low ? high : not_low;
}

// One filtered row into BGR: each filter works on one channel at a time (its left neighbour
// is the same channel a pixel earlier), so the channels can swap places in the same pass.
// `above` is the row above, already BGR; zeros above the first row.
template <typename Predict>
void Unfilter(const std::uint8_t* from, const std::uint8_t* above, std::uint8_t* to,
              std::size_t pixels, Predict predict) {
  for (int c = 0; c < 3; ++c) {
    to[c] = static_cast<std::uint8_t>(from[2 - c] + predict(0, above[c], 0));
  }
  for (std::size_t i = 3; i < pixels * 3; i += 3) {
    for (int c = 0; c < 3; ++c) {
      to[i + c] = static_cast<std::uint8_t>(from[i + 2 - c] +
                                            predict(to[i - 3 + c], above[i + c], above[i - 3 + c]));
    }
  }
}

bool UnfilterRow(const std::uint8_t* stored, const std::uint8_t* above, std::uint8_t* to,
                 std::size_t pixels) {
  const std::uint8_t* from = stored + 1;
  switch (stored[0]) {
    case 0: Unfilter(from, above, to, pixels, [](int, int, int) { return 0; }); return true;
    case 1: Unfilter(from, above, to, pixels, [](int a, int, int) { return a; }); return true;
    case 2: Unfilter(from, above, to, pixels, [](int, int b, int) { return b; }); return true;
    case 3:
      Unfilter(from, above, to, pixels, [](int a, int b, int) { return (a + b) >> 1; });
      return true;
    case 4:
      Unfilter(from, above, to, pixels, [](int a, int b, int c) { return Paeth(a, b, c); });
      return true;
    default: return false;
  }
}

// The image data: the IDAT chunks' contents, inflated in order.
class ImageData {
 public:
  ImageData(const std::uint8_t* file, std::size_t size) : file_(file), size_(size) {}
  ~ImageData() {
    if (started_) inflateEnd(&stream_);
  }
  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;

  bool Start() { return started_ = inflateInit(&stream_) == Z_OK; }

  // Exactly `count` bytes into `to`; false where the data ends first or is not sound.
  bool Inflate(std::uint8_t* to, std::size_t count) {
    stream_.next_out = to;
    stream_.avail_out = static_cast<uInt>(count);
    while (stream_.avail_out > 0) {
      if (stream_.avail_in == 0 && !NextIdat()) return false;
      const int result = inflate(&stream_, Z_NO_FLUSH);
      if (result == Z_STREAM_END) return stream_.avail_out == 0;
      if (result != Z_OK) return false;
    }
    return true;
  }

 private:
  // Points the stream at the next IDAT chunk that holds data; false at IEND or the file's end.
  bool NextIdat() {
    while (size_ - at_ >= 12) {
      const std::uint32_t length = GetU32(file_ + at_);
      if (length > size_ - at_ - 12) return false;
      const std::uint8_t* type = file_ + at_ + 4;
      at_ += 12 + std::size_t{length};
      if (std::memcmp(type, "IEND", 4) == 0) return false;
      if (length > 0 && std::memcmp(type, "IDAT", 4) == 0) {
        stream_.next_in = type + 4;
        stream_.avail_in = length;
        return true;
      }
    }
    return false;
  }

  const std::uint8_t* file_;
  std::size_t size_;
  std::size_t at_ = kIhdrEnd;
  z_stream stream_{};
  bool started_ = false;
};

}  // namespace

bool ReadRgbPng(const std::uint8_t* file, std::size_t size, StoredPicture& picture) {
  if (size < kIhdrEnd || std::memcmp(file, kSignature, sizeof kSignature) != 0 ||
      GetU32(file + 8) != 13 || std::memcmp(file + 12, "IHDR", 4) != 0) {
    return false;
  }
  const std::uint8_t* ihdr = file + 16;
  const std::uint32_t width = GetU32(ihdr), height = GetU32(ihdr + 4);
  // 8 bits, RGB, not interlaced; a width whose stored row fits one call of inflate.
  if (ihdr[8] != 8 || ihdr[9] != 2 || ihdr[12] != 0 || width == 0 || height == 0 ||
      width > INT32_MAX || height > INT32_MAX || width > (UINT_MAX - 1) / 3) {
    return false;
  }
  const std::size_t row_bytes = std::size_t{width} * 3;
  const std::size_t stored_bytes = 1 + row_bytes;
  const std::size_t stride = (row_bytes + 3) & ~std::size_t{3};
  if (height > SIZE_MAX / stride) return false;

  picture.width = static_cast<std::int32_t>(width);
  picture.height = static_cast<std::int32_t>(height);
  picture.stride = stride;
  picture.pixels = std::make_unique_for_overwrite<std::uint8_t[]>(stride * height);

  const std::size_t batch_rows = std::max<std::size_t>(1, kBatchBytes / stored_bytes);
  const auto batch = std::make_unique_for_overwrite<std::uint8_t[]>(batch_rows * stored_bytes);
  const auto zeros = std::make_unique<std::uint8_t[]>(row_bytes);
  ImageData data(file, size);
  if (!data.Start()) return false;

  // PNG rows run from the top, stored rows from the bottom: row y goes to stored row
  // height-1-y.
  const std::uint8_t* above = zeros.get();
  for (std::size_t y = 0; y < height;) {
    const std::size_t rows = std::min<std::size_t>(batch_rows, height - y);
    if (!data.Inflate(batch.get(), rows * stored_bytes)) return false;
    for (std::size_t r = 0; r < rows; ++r, ++y) {
      std::uint8_t* to = picture.pixels.get() + (height - 1 - y) * stride;
      if (!UnfilterRow(batch.get() + r * stored_bytes, above, to, width)) return false;
      std::memset(to + row_bytes, 0, stride - row_bytes);
      above = to;
    }
  }
  return true;
}

}  // namespace dravex::bench
