#include "bench/png_floor.h"

#include <unistd.h>

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

namespace dravex::bench {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The file is read this much at a time: as much as dravex reads at a time or more, so that the
// floor makes no more calls than it.
constexpr std::size_t kReadBytes = 64 * 1024;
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

// A file's bytes, read from where it stands.
class FileSource : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  std::size_t Read(std::uint8_t* to, std::size_t most) override {
    for (;;) {
      const ssize_t got = read(fd_, to, most);
      if (got < 0 && errno == EINTR) continue;
      return got <= 0 ? 0 : static_cast<std::size_t>(got);
    }
  }

 private:
  int fd_;
};

// The source's bytes, read a block at a time from its start.
class FileBlocks {
 public:
  explicit FileBlocks(ByteSource& source)
      : source_(source), block_(std::make_unique_for_overwrite<std::uint8_t[]>(kReadBytes)) {}

  // The next bytes, at most `most` of them and at least one, in place; an empty answer at the
  // file's end or a failed read.
  std::size_t Next(std::size_t most, const std::uint8_t*& bytes) {
    if (at_ == filled_ && !Refill()) return 0;
    const std::size_t count = std::min(most, filled_ - at_);
    bytes = block_.get() + at_;
    at_ += count;
    return count;
  }

  // Exactly `count` bytes copied into `to`; false where the file ends first.
  bool Copy(std::uint8_t* to, std::size_t count) {
    for (const std::uint8_t* bytes = nullptr; count > 0;) {
      const std::size_t got = Next(count, bytes);
      if (got == 0) return false;
      std::memcpy(to, bytes, got);
      to += got;
      count -= got;
    }
    return true;
  }

  // Past `count` bytes; false where the file ends first.
  bool Skip(std::size_t count) {
    for (const std::uint8_t* bytes = nullptr; count > 0; count -= Next(count, bytes)) {
      if (at_ == filled_ && !Refill()) return false;
    }
    return true;
  }

 private:
  bool Refill() {
    const std::size_t got = source_.Read(block_.get(), kReadBytes);
    if (got == 0) return false;
    at_ = 0;
    filled_ = got;
    return true;
  }

  ByteSource& source_;
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t at_ = 0, filled_ = 0;
};

// The picture's rows, inflated a batch at a time and un-filtered into the picture as each
// batch fills. A row's padding is left as it is: the pieces' rows are copied without it.
class Rows {
 public:
  Rows(StoredPicture& picture, std::size_t row_bytes)
      : picture_(picture),
        stored_bytes_(1 + row_bytes),
        batch_rows_(std::max<std::size_t>(1, kBatchBytes / stored_bytes_)),
        batch_(std::make_unique_for_overwrite<std::uint8_t[]>(batch_rows_ * stored_bytes_)),
        zeros_(std::make_unique<std::uint8_t[]>(row_bytes)) {}
  ~Rows() {
    if (started_) inflateEnd(&stream_);
  }
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  bool Start() { return started_ = inflateInit(&stream_) == Z_OK; }
  bool Done() const { return y_ == static_cast<std::size_t>(picture_.height); }

  // Inflates `count` bytes of image data into the rows; false where the data is not sound or
  // ends before the last row. Once the last row is done the rest is not looked at.
  bool Feed(const std::uint8_t* data, std::size_t count) {
    stream_.next_in = data;
    stream_.avail_in = static_cast<uInt>(count);
    while (stream_.avail_in > 0 && !Done()) {
      const std::size_t want =
          std::min(batch_rows_, static_cast<std::size_t>(picture_.height) - y_) * stored_bytes_;
      stream_.next_out = batch_.get() + filled_;
      stream_.avail_out = static_cast<uInt>(want - filled_);
      const int result = inflate(&stream_, Z_NO_FLUSH);
      filled_ = want - stream_.avail_out;
      if (filled_ == want && !Unfilter(want / stored_bytes_)) return false;
      if (result == Z_STREAM_END) return Done();
      if (result == Z_BUF_ERROR) return true;  // more input needed
      if (result != Z_OK) return false;
    }
    return true;
  }

 private:
  // PNG rows run from the top, stored rows from the bottom: row y goes to stored row
  // height-1-y.
  bool Unfilter(std::size_t rows) {
    const auto height = static_cast<std::size_t>(picture_.height);
    const std::size_t stride = picture_.stride;
    for (std::size_t r = 0; r < rows; ++r, ++y_) {
      std::uint8_t* to = picture_.pixels.get() + (height - 1 - y_) * stride;
      const std::uint8_t* above = y_ == 0 ? zeros_.get() : to + stride;
      if (!UnfilterRow(batch_.get() + r * stored_bytes_, above, to,
                       static_cast<std::size_t>(picture_.width))) {
        return false;
      }
    }
    filled_ = 0;
    return true;
  }

  StoredPicture& picture_;
  const std::size_t stored_bytes_, batch_rows_;
  const std::unique_ptr<std::uint8_t[]> batch_, zeros_;
  z_stream stream_{};
  bool started_ = false;
  std::size_t filled_ = 0, y_ = 0;
};

}  // namespace

bool ReadRgbPng(int fd, StoredPicture& picture) {
  FileSource source(fd);
  return ReadRgbPng(source, picture);
}

bool ReadRgbPng(ByteSource& source, StoredPicture& picture) {
  FileBlocks file(source);
  // The signature, then IHDR's length, type and 13 bytes of data.
  std::uint8_t start[8 + 8 + 13];
  if (!file.Copy(start, sizeof start) || std::memcmp(start, kSignature, sizeof kSignature) != 0 ||
      GetU32(start + 8) != 13 || std::memcmp(start + 12, "IHDR", 4) != 0 || !file.Skip(4)) {
    return false;
  }
  const std::uint8_t* ihdr = start + 16;
  const std::uint32_t width = GetU32(ihdr), height = GetU32(ihdr + 4);
  // 8 bits, RGB, not interlaced; a width whose batch fits one call of inflate.
  if (ihdr[8] != 8 || ihdr[9] != 2 || ihdr[12] != 0 || width == 0 || height == 0 ||
      width > INT32_MAX || height > INT32_MAX || width > (UINT_MAX - 1) / 3) {
    return false;
  }
  const std::size_t row_bytes = std::size_t{width} * 3;
  const std::size_t stride = (row_bytes + 3) & ~std::size_t{3};
  if (height > SIZE_MAX / stride) return false;

  picture.width = static_cast<std::int32_t>(width);
  picture.height = static_cast<std::int32_t>(height);
  picture.stride = stride;
  picture.pixels = std::make_unique_for_overwrite<std::uint8_t[]>(stride * height);
  Rows rows(picture, row_bytes);
  if (!rows.Start()) return false;

  // Chunk after chunk until the last row: IDAT's data goes to the rows, the rest is read past.
  while (!rows.Done()) {
    std::uint8_t head[8];
    if (!file.Copy(head, sizeof head) || std::memcmp(head + 4, "IEND", 4) == 0) return false;
    std::size_t left = GetU32(head);
    if (std::memcmp(head + 4, "IDAT", 4) != 0) {
      if (!file.Skip(left + 4)) return false;
      continue;
    }
    for (const std::uint8_t* bytes = nullptr; left > 0 && !rows.Done();) {
      const std::size_t got = file.Next(left, bytes);
      if (got == 0 || !rows.Feed(bytes, got)) return false;
      left -= got;
    }
    if (rows.Done()) break;
    if (!file.Skip(4)) return false;  // the CRC
  }
  return true;
}

}  // namespace dravex::bench
