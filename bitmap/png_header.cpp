/*
 * Maps a header's raw colour type and bit depth to a kind, a sample count and a name, keeping no
 * state. Only KindOf judges the pair; the other two take any byte, so CheckHeader asks KindOf
 * before it sizes rows through ChannelsOf.
 */
#include "bitmap/png_header.h"

#include "bitmap/png_format.h"

namespace dravex {

// A depth without a case breaks out to the shared nullopt: colour type 2 at depth 4 ends there,
// and CheckHeader refuses the picture.
std::optional<PngKind> KindOf(const PngHeader& header) {
  switch (header.colour_type) {
    case kPngGrey:
      switch (header.bit_depth) {
        case 1: return PngKind::kGrey1;
        case 2: return PngKind::kGrey2;
        case 4: return PngKind::kGrey4;
        case 8: return PngKind::kGrey8;
        case 16: return PngKind::kGrey16;
      }
      break;
    case kPngRgb:
      if (header.bit_depth == 8) return PngKind::kRgb8;
      if (header.bit_depth == 16) return PngKind::kRgb16;
      break;
    case kPngPalette:
      switch (header.bit_depth) {
        case 1: return PngKind::kPalette1;
        case 2: return PngKind::kPalette2;
        case 4: return PngKind::kPalette4;
        case 8: return PngKind::kPalette8;
      }
      break;
    case kPngGreyAlpha:
      if (header.bit_depth == 8) return PngKind::kGreyAlpha8;
      if (header.bit_depth == 16) return PngKind::kGreyAlpha16;
      break;
    case kPngRgba:
      if (header.bit_depth == 8) return PngKind::kRgba8;
      if (header.bit_depth == 16) return PngKind::kRgba16;
      break;
  }
  return std::nullopt;
}

unsigned ChannelsOf(std::uint8_t colour_type) {
  switch (colour_type) {
    case kPngRgb: return 3;
    case kPngGreyAlpha: return 2;
    case kPngRgba: return 4;
    // Grey and palette, but also any unknown type, so a result of 1 does not prove the type valid.
    default: return 1;
  }
}

std::string ColourTypeName(std::uint8_t colour_type) {
  switch (colour_type) {
    case kPngGrey: return "greyscale";
    case kPngRgb: return "RGB";
    case kPngPalette: return "palette";
    case kPngGreyAlpha: return "greyscale with alpha";
    case kPngRgba: return "RGBA";
  }
  // to_string promotes the byte to int, so 5 gives "colour type 5", not a control character.
  return "colour type " + std::to_string(colour_type);
}

}  // namespace dravex
