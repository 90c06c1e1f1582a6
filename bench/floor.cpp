// The least work a run of dravex cannot avoid, as the benchmark's yardstick: read the template
// once, make the two folders, and put each piece in place with one write() and one rename().
// It assumes a bottom-up 24-bit BMP template with a 54-byte header, read whole in one buffer
// whose pixels are cut where they lie, or an 8-bit RGB PNG one without interlace, read in
// blocks as dravex reads it and inflated and un-filtered into the same 24-bit rows
// (png_floor.h, which says what it skips), or a PSD one of 8-bit RGB channels in PackBits, its
// image data read in one call and unpacked into the same rows (psd_floor.h), or a Krita or
// OpenRaster archive, its mergedimage.png inflated into the PNG reading (archive_floor.h). It
// checks only what keeps it from reading past its buffers, so that every run of dravex does at
// least its work; any failure exits 1.
//
// Usage: dravex_floor TEMPLATE SKINDIR
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/layout.h"
#include "bench/archive_floor.h"
#include "bench/png_floor.h"
#include "bench/psd_floor.h"

namespace {

constexpr std::size_t kHeaderSize = 54;

[[noreturn]] void Fail() { std::exit(1); }

std::size_t Stride(std::int32_t width) {
  return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
}

void PutU16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
  PutU16(p, v);
  PutU16(p + 2, v >> 16);
}

std::int32_t GetI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                   (static_cast<std::uint32_t>(p[3]) << 24));
}

void MakeFolder(const char* path) {
  if (mkdir(path, 0777) != 0 && errno != EEXIST) Fail();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail();

  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail();
  // A PNG file begins with byte 0x89, a PSD one with "8BPS", a zip archive with "PK", a BMP one
  // with "BM".
  std::uint8_t first = 0;
  if (pread(in, &first, 1, 0) != 1) Fail();

  std::int32_t width = 0, height = 0;
  std::size_t stride = 0;
  const std::uint8_t* pixels = nullptr;
  dravex::bench::StoredPicture png;
  std::unique_ptr<std::uint8_t[]> file;
  if (first == 0x89 || first == '8' || first == 'P') {
    const bool read = first == 0x89  ? dravex::bench::ReadRgbPng(in, png)
                      : first == '8' ? dravex::bench::ReadPackBitsPsd(in, png)
                                     : dravex::bench::ReadArchivePng(in, png);
    if (!read) Fail();
    width = png.width;
    height = png.height;
    stride = png.stride;
    pixels = png.pixels.get();
  } else {
    // The whole template in one buffer; for_overwrite skips zeroing what read() fills anyway.
    struct stat info {};
    if (fstat(in, &info) != 0) Fail();
    const auto file_size = static_cast<std::size_t>(info.st_size);
    file = std::make_unique_for_overwrite<std::uint8_t[]>(file_size);
    for (std::size_t done = 0; done < file_size;) {
      const ssize_t got = read(in, file.get() + done, file_size - done);
      if (got <= 0) Fail();
      done += static_cast<std::size_t>(got);
    }
    if (file_size < kHeaderSize) Fail();
    width = GetI32(&file[18]);
    height = GetI32(&file[22]);
    stride = Stride(width);
    if (width < dravex::kTemplateWidth || height < dravex::kTemplateHeight ||
        (file_size - kHeaderSize) / stride < static_cast<std::size_t>(height)) {
      Fail();
    }
    pixels = &file[kHeaderSize];
  }
  close(in);
  if (width < dravex::kTemplateWidth || height < dravex::kTemplateHeight) Fail();

  MakeFolder(argv[2]);
  if (chdir(argv[2]) != 0) Fail();
  MakeFolder("basic_interface");

  // One output buffer, big enough for the largest piece, reused for every file.
  std::size_t largest = 0;
  for (const dravex::LayoutEntry& e : dravex::SkinLayout) {
    largest = std::max(largest, Stride(e.Width) * static_cast<std::size_t>(e.Height));
  }
  const auto out = std::make_unique<std::uint8_t[]>(kHeaderSize + largest);

  for (const dravex::LayoutEntry& e : dravex::SkinLayout) {
    const std::size_t out_stride = Stride(e.Width);
    const std::size_t row_bytes = static_cast<std::size_t>(e.Width) * 3;
    const std::size_t image_size = out_stride * static_cast<std::size_t>(e.Height);
    const std::size_t size = kHeaderSize + image_size;

    std::uint8_t* h = out.get();
    std::memset(h, 0, kHeaderSize);
    h[0] = 'B';
    h[1] = 'M';
    PutU32(h + 2, static_cast<std::uint32_t>(size));
    PutU32(h + 10, kHeaderSize);
    PutU32(h + 14, 40);
    PutU32(h + 18, static_cast<std::uint32_t>(e.Width));
    PutU32(h + 22, static_cast<std::uint32_t>(e.Height));
    PutU16(h + 26, 1);
    PutU16(h + 28, 24);
    PutU32(h + 34, static_cast<std::uint32_t>(image_size));

    // The piece's bottom row first; template row y (from the top) is stored row height-1-y.
    std::uint8_t* to = h + kHeaderSize;
    for (std::int32_t r = e.Height - 1; r >= 0; --r, to += out_stride) {
      const auto stored = static_cast<std::size_t>(height - 1 - (e.Y + r));
      std::memcpy(to, pixels + stored * stride + static_cast<std::size_t>(e.X) * 3, row_bytes);
      std::memset(to + row_bytes, 0, out_stride - row_bytes);
    }

    std::string target = std::string(e.Name) + ".bmp";
    std::replace(target.begin(), target.end(), '\\', '/');
    const std::string temp = target + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, h, size) != static_cast<ssize_t>(size) || close(fd) != 0) Fail();
    if (rename(temp.c_str(), target.c_str()) != 0) Fail();
  }
  return 0;
}
