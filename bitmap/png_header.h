// The header of a PNG file, read into one plain struct, and the kind of
// picture it declares, decided once from it by the table of colour types.
#pragma once

#include <array>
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

// One colour type of the format: its name as the kit says it, the samples
// of a pixel, and each bit depth it allows with the kind that makes.
struct ColourTypeFacts {
  std::uint8_t code;
  const char* name;
  unsigned channels;
  std::array<std::uint8_t, 5> depths;  // ascending; 0 past the last
  std::array<PngKind, 5> kinds;        // the kind of each depth
};

// Every colour type the format has, by its code.
const ColourTypeFacts* FindColourType(std::uint8_t code);

// The kind the header's colour type and bit depth declare, or none for a
// combination the format does not have.
std::optional<PngKind> KindDeclaredBy(const PngHeader& header);

// Samples a pixel holds: 1 (grey, palette), 2, 3 or 4; 1 for a colour type
// the format does not have.
unsigned ChannelsOf(std::uint8_t colour_type);

// Bits of one stored pixel.
inline unsigned PixelBits(const PngHeader& header) {
  return ChannelsOf(header.colour_type) * header.bit_depth;
}

// "RGB", "greyscale with alpha", ... as the kit names the colour type;
// "colour type 5" for one the format does not have.
std::string ColourTypeName(std::uint8_t colour_type);

}  // namespace dravex
