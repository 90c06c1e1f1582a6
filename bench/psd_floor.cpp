#include "bench/psd_floor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace dravex::bench {
namespace {

constexpr std::size_t kHeaderBytes = 26;
constexpr std::uint16_t kRgbMode = 3, kPackBits = 1;

std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(GetU16(p)) << 16 | GetU16(p + 2);
}

bool ReadAt(int fd, std::uint8_t* to, std::size_t count, off_t at) {
  while (count > 0) {
    const ssize_t got = pread(fd, to, count, at);
    if (got <= 0) return false;
    to += got;
    count -= static_cast<std::size_t>(got);
    at += got;
  }
  return true;
}

// One channel's row of PackBits codes into every third byte from `to`: a code of 0 to 127 is
// that many bytes plus one, copied; one of -1 to -127 repeats the next byte 1 - code times;
// -128 is nothing.
bool Unpack(const std::uint8_t* from, const std::uint8_t* end, std::uint8_t* to,
            std::size_t width) {
  std::size_t x = 0;
  while (x < width && from < end) {
    const auto code = static_cast<std::int8_t>(*from++);
    if (code >= 0) {
      const std::size_t count = static_cast<std::size_t>(code) + 1;
      if (static_cast<std::size_t>(end - from) < count || width - x < count) return false;
      for (std::size_t i = 0; i < count; ++i) to[3 * (x + i)] = from[i];
      from += count;
      x += count;
    } else if (code != -128) {
      const std::size_t count = static_cast<std::size_t>(1 - code);
      if (from == end || width - x < count) return false;
      const std::uint8_t value = *from++;
      for (std::size_t i = 0; i < count; ++i) to[3 * (x + i)] = value;
      x += count;
    }
  }
  return x == width;
}

}  // namespace

bool ReadPackBitsPsd(int fd, StoredPicture& picture) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  const auto file_size = static_cast<std::uint64_t>(info.st_size);
  std::uint8_t header[kHeaderBytes];
  if (!ReadAt(fd, header, sizeof header, 0) || std::memcmp(header, "8BPS", 4) != 0 ||
      GetU16(header + 4) != 1) {
    return false;
  }
  const std::uint16_t channels = GetU16(header + 12);
  const std::uint32_t height = GetU32(header + 14), width = GetU32(header + 18);
  if (channels < 3 || GetU16(header + 22) != 8 || GetU16(header + 24) != kRgbMode || width == 0 ||
      height == 0 || width > INT32_MAX || height > INT32_MAX) {
    return false;
  }
  // The three sections before the image data, each passed by its length.
  std::uint64_t at = kHeaderBytes;
  for (int section = 0; section < 3; ++section) {
    std::uint8_t length[4];
    if (!ReadAt(fd, length, sizeof length, static_cast<off_t>(at))) return false;
    at += 4 + std::uint64_t{GetU32(length)};
    if (at > file_size) return false;
  }
  const std::size_t data_size = file_size - at;
  const auto data = std::make_unique_for_overwrite<std::uint8_t[]>(data_size);
  if (!ReadAt(fd, data.get(), data_size, static_cast<off_t>(at))) return false;

  // The compression, then a 2-byte count for each row of each channel, then the rows.
  const std::size_t rows = std::size_t{channels} * height;
  if (data_size < 2 || GetU16(data.get()) != kPackBits || (data_size - 2) / 2 < rows) return false;
  const std::uint8_t* counts = data.get() + 2;
  const std::uint8_t* codes = counts + 2 * rows;
  const std::uint8_t* end = data.get() + data_size;

  const std::size_t stride = (std::size_t{width} * 3 + 3) & ~std::size_t{3};
  if (height > SIZE_MAX / stride) return false;
  picture.width = static_cast<std::int32_t>(width);
  picture.height = static_cast<std::int32_t>(height);
  picture.stride = stride;
  picture.pixels = std::make_unique_for_overwrite<std::uint8_t[]>(stride * height);
  // Red, green and blue go to bytes 2, 1 and 0 of a BGR pixel; the file's rows run from the top.
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t y = 0; y < height; ++y) {
      const std::size_t count = GetU16(counts + 2 * (c * height + y));
      if (static_cast<std::size_t>(end - codes) < count) return false;
      std::uint8_t* to = picture.pixels.get() + (height - 1 - y) * stride + (2 - c);
      if (!Unpack(codes, codes + count, to, width)) return false;
      codes += count;
    }
  }
  return true;
}

}  // namespace dravex::bench
