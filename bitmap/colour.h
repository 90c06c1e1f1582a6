// One pixel of a 24-bit image as a colour: for the kit's drawing and the
// tests' reading, which work pixel by pixel rather than a row at a time.
#pragma once

#include <cstdint>

#include "bitmap/bitmap.h"

namespace dravex {

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Colour&) const = default;
};

// The pixel at column x of row y (0 the top row); the row is checked as
// ScanLine checks it, the column is the caller's to keep inside the width.
inline Colour PixelAt(const TBitmap& image, int x, int y) {
  const std::uint8_t* p = image.ScanLine(y) + 3 * x;
  return {p[2], p[1], p[0]};
}

inline void SetPixel(TBitmap& image, int x, int y, Colour colour) {
  std::uint8_t* p = image.ScanLine(y) + 3 * x;
  p[0] = colour.b, p[1] = colour.g, p[2] = colour.r;
}

}  // namespace dravex
