// The guide template: every piece of the layout filled with a light colour
// of its own, outlined one pixel inside its edge in a darker shade (pieces
// under 3 pixels thin are all fill) and labelled with its file name, on a
// neutral grey.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/layout.h"
#include "app/layout_facts.h"
#include "bitmap/bitmap.h"
#include "bitmap/colour.h"
#include "bitmap/png_writer.h"

namespace dravex::kit {

inline constexpr Colour kGuideBackground{128, 128, 128};
inline constexpr Colour kGuideText{0, 0, 0};
// The overlay's letters, and the ring of pixels around each of them.
inline constexpr Colour kOverlayText{255, 255, 255};
inline constexpr Colour kOverlayEdge{0, 0, 0};

// The colours of piece `index` of SkinLayout.
Colour GuideFill(std::size_t index);
Colour GuideOutline(std::size_t index);

// One line of a label: where its first glyph's top-left pixel lies.
struct LabelLine {
  int x = 0, y = 0;
  std::string text;
};

// Where the guide writes the name of piece `index`: inside the outline, in
// lines broken after "_" where one line is too long, at a place no piece
// painted later covers. None where the name does not fit.
std::optional<std::vector<LabelLine>> GuideLabel(std::size_t index);

// The pixels the guide draws the letters of that label at, in kGuideText.
struct LabelPixel {
  int x = 0, y = 0;
};
std::vector<LabelPixel> LabelPixels(std::size_t index);

// The 667 x 1089 24-bit guide.
TBitmap RenderGuide();

// The guide's lines and names alone, for the author to lay over a painting
// as a layer: opaque where the guide shows an outline or a piece too thin
// to have an inside, in the guide's colour there; the letters of the labels
// in kOverlayText, every pixel around a letter pixel (its eight neighbours)
// that is no letter's in kOverlayEdge; transparent black everywhere else.
RgbaPicture RenderGuideOverlay();

}  // namespace dravex::kit
