// The floor's PNG reading: the least a cut of a PNG template must do before it writes the pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dravex::bench {

// A picture as a bottom-up 24-bit BMP stores it: rows of BGR pixels, each padded to 4 bytes.
struct StoredPicture {
  std::int32_t width = 0, height = 0;
  std::size_t stride = 0;
  std::unique_ptr<std::uint8_t[]> pixels;
};

// Where a PNG file's bytes come from: the file itself, or an archive's entry as it is inflated.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next bytes, at most `most` of them, into `to`; 0 at the end or where reading fails.
  virtual std::size_t Read(std::uint8_t* to, std::size_t most) = 0;
};

// The 8-bit RGB picture, not interlaced, of the PNG file open for reading on `fd`, read from its
// start in blocks as dravex reads it: the file is never held whole, only the picture is.
// False for any other kind, or where the file ends or its image data stops short.
//
// Skipped, as work a reader must do that a lower bound need not: every CRC; the chunks' order
// and every chunk but IHDR, IDAT and IEND (read past unlooked at); the IHDR fields it does not
// use (compression, filter method); and everything after the last row (the rest of the zlib
// stream, its Adler-32 and IEND are not read).
bool ReadRgbPng(int fd, StoredPicture& picture);

// The same from `source`'s bytes, taken in blocks of at most 64 KiB.
bool ReadRgbPng(ByteSource& source, StoredPicture& picture);

}  // namespace dravex::bench
