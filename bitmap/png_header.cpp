/*
 * Answers questions about PNG colour types from one constant table. FindColourType scans it by
 * code, and the other functions look up through it, each turning a null result into its own
 * fallback.
 */
#include "bitmap/png_header.h"

#include "bitmap/png_format.h"

namespace dravex {

namespace {

using enum PngKind;
// Depths and kinds pair up by position; unused places are zero, which as a kind reads kGrey1.
constexpr ColourTypeFacts kColourTypes[] = {
    {kPngGrey, "greyscale", 1, {1, 2, 4, 8, 16}, {kGrey1, kGrey2, kGrey4, kGrey8, kGrey16}},
    {kPngRgb, "RGB", 3, {8, 16}, {kRgb8, kRgb16}},
    {kPngPalette, "palette", 1, {1, 2, 4, 8}, {kPalette1, kPalette2, kPalette4, kPalette8}},
    {kPngGreyAlpha, "greyscale with alpha", 2, {8, 16}, {kGreyAlpha8, kGreyAlpha16}},
    {kPngRgba, "RGBA", 4, {8, 16}, {kRgba8, kRgba16}},
};

}  // namespace

const ColourTypeFacts* FindColourType(std::uint8_t code) {
  for (const ColourTypeFacts& type : kColourTypes) {
    if (type.code == code) return &type;
  }
  return nullptr;
}

std::optional<PngKind> KindDeclaredBy(const PngHeader& header) {
  const ColourTypeFacts* type = FindColourType(header.colour_type);
  if (type == nullptr) return std::nullopt;
  // Stopping at the first zero keeps a bit depth of 0 from matching the padding: RGB at depth 0
  // gives nullopt, not kGrey1.
  for (std::size_t i = 0; i < type->depths.size() && type->depths[i] != 0; ++i) {
    if (type->depths[i] == header.bit_depth) return type->kinds[i];
  }
  return std::nullopt;
}

unsigned ChannelsOf(std::uint8_t colour_type) {
  const ColourTypeFacts* type = FindColourType(colour_type);
  return type != nullptr ? type->channels : 1;
}

std::string ColourTypeName(std::uint8_t colour_type) {
  const ColourTypeFacts* type = FindColourType(colour_type);
  return type != nullptr ? type->name : "colour type " + std::to_string(colour_type);
}

}  // namespace dravex
