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

// The 8-bit RGB picture, not interlaced, of a whole PNG file that begins with the signature.
// False for any other kind, or where the file ends or its image data stops short; past that it
// checks nothing a reader must (no CRC, no chunk order).
bool ReadRgbPng(const std::uint8_t* file, std::size_t size, StoredPicture& picture);

}  // namespace dravex::bench
