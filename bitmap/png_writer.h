// Writing the kit's pictures as PNG files: 8-bit RGB from a 24-bit image,
// 8-bit RGBA from a picture with transparency. The rows are filtered and
// deflated one at a time, so no copy of the whole image is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/colour.h"

namespace dravex {

// A picture with transparency: Width x Height pixels, top row first, each
// red, green, blue and alpha (0 transparent, 255 opaque).
class RgbaPicture {
 public:
  // Every pixel transparent black. EOutOfResources when the storage cannot
  // be had; EInvalidGraphic for a size under 1 x 1.
  RgbaPicture(std::int32_t width, std::int32_t height);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // Row `row` (0 the top one): 4 x Width bytes. The row is the caller's to
  // keep inside 0 to Height - 1.
  const std::uint8_t* Row(std::int32_t row) const { return pixels_.data() + Offset(0, row); }
  // The pixel at (x, y), both inside the picture; opaque with `alpha` 255.
  void Set(int x, int y, Colour colour, std::uint8_t alpha = 255);
  Colour ColourAt(int x, int y) const;
  std::uint8_t AlphaAt(int x, int y) const { return pixels_.data()[Offset(x, y) + 3]; }

 private:
  std::size_t Offset(int x, int y) const {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)) *
           4;
  }
  std::int32_t width_;
  std::int32_t height_;
  PixelBuffer pixels_;
};

using ByteSink = std::function<void(const std::uint8_t*, std::size_t)>;

// The PNG file of the 24-bit image (RGB, 8 bits), handed to `sink` a chunk
// at a time, in order. EInvalidGraphic "Bitmap image is not valid" for an
// image without pixels (a PNG has at least one) or at another format.
void SavePngToSink(const TBitmap& image, const ByteSink& sink);
// The PNG file of the picture (RGBA, 8 bits), the same way.
void SavePngToSink(const RgbaPicture& picture, const ByteSink& sink);

// Writes the PNG file at `path` as TBitmap::SaveToFile (replace) and
// SaveToNewFile (not) write a BMP file: nothing is at the name until the
// file is complete; then, replacing, an existing file goes in the same
// step; not replacing, EFExistsError when anything has the name, at the
// start or by then, and nothing is replaced.
void SavePng(const TBitmap& image, const std::string& path, bool replace);
void SavePng(const RgbaPicture& picture, const std::string& path, bool replace);

}  // namespace dravex
