// The header of a PNG file, read into one plain struct, and the kind of
// picture it declares, decided once from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dravex {

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t colour_type = 0;
  std::uint8_t compression = 0;
  std::uint8_t filter = 0;
  std::uint8_t interlace = 0;
};

// Every combination of colour type and bit depth the format has.
enum class PngKind {
  kGrey1,
  kGrey2,
  kGrey4,
  kGrey8,
  kGrey16,
  kRgb8,
  kRgb16,
  kPalette1,
  kPalette2,
  kPalette4,
  kPalette8,
  kGreyAlpha8,
  kGreyAlpha16,
  kRgba8,
  kRgba16,
};

// The kind, or none for a colour type and bit depth the format does not
// combine.
std::optional<PngKind> KindOf(const PngHeader& header);

// Samples a pixel holds: 1 (grey, palette), 2, 3 or 4.
unsigned ChannelsOf(std::uint8_t colour_type);

// Bits of one stored pixel.
inline unsigned PixelBits(const PngHeader& header) {
  return ChannelsOf(header.colour_type) * header.bit_depth;
}

// "RGB", "greyscale with alpha", ... as the kit names the colour type.
std::string ColourTypeName(std::uint8_t colour_type);

}  // namespace dravex
