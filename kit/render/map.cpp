#include "kit/render/map.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "app/cutter.h"
#include "app/layout.h"
#include "kit/render/font.h"

namespace dravex::kit {

namespace {

// The legend's glyphs are drawn at twice the font's size, to be read
// beside a whole template.
constexpr int kLegendScale = 2;
constexpr int kLegendMargin = 4;
constexpr int kSwatchWidth = 14;
constexpr int kSwatchHeight = kGlyphHeight * kLegendScale;
constexpr int kLineHeight = kCellHeight * kLegendScale + 2;
constexpr int kTextLeft = kLegendMargin + kSwatchWidth + 6;

// The legend's longest line fits the band's least width; the band holds
// every line.
constexpr std::size_t kLongestLegendText = 17;
static_assert(kTextLeft + kLongestLegendText * kCellWidth * kLegendScale + kLegendMargin <=
              kMapLegendWidth);
static_assert(kLegendMargin + kFindingCount * kLineHeight <= kMapLegendHeight);

// Drawing inside a part of the image, its top-left corner at (0, 0).
class Canvas {
 public:
  Canvas(TBitmap& image, std::int64_t width, std::int64_t height)
      : image_(image), width_(width), height_(height) {}
  // Pixels outside the part are left out.
  void Set(std::int64_t x, std::int64_t y, Colour colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    SetPixel(image_, static_cast<int>(x), static_cast<int>(y), colour);
  }
  void Outline(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
               Colour colour) {
    for (std::int64_t i = x; i < x + width; ++i) Set(i, y, colour), Set(i, y + height - 1, colour);
    for (std::int64_t j = y; j < y + height; ++j) Set(x, j, colour), Set(x + width - 1, j, colour);
  }
  void Fill(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
            Colour colour) {
    for (std::int64_t j = y; j < y + height; ++j) {
      for (std::int64_t i = x; i < x + width; ++i) Set(i, j, colour);
    }
  }
  void Text(std::int64_t x, std::int64_t y, std::string_view text, Colour colour) {
    for (std::size_t c = 0; c < text.size(); ++c) {
      const Glyph* glyph = GlyphOf(text[c]);
      if (glyph == nullptr) continue;  // a blank
      const std::int64_t left = x + static_cast<std::int64_t>(c) * kCellWidth * kLegendScale;
      for (int gy = 0; gy < kGlyphHeight; ++gy) {
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
          if (GlyphPixel(*glyph, gx, gy)) {
            Fill(left + gx * kLegendScale, y + gy * kLegendScale, kLegendScale, kLegendScale,
                 colour);
          }
        }
      }
    }
  }

 private:
  TBitmap& image_;
  std::int64_t width_, height_;
};

struct Rect {
  std::int64_t x, y, width, height;
};

// The emphasis of a warned or stopping piece: its outline this wide, and a
// hatch of diagonal lines this far apart inside it.
constexpr std::int64_t kThickOutline = 3;
constexpr std::int64_t kHatchPitch = 4;

// A clean piece is a 1-pixel outline on its edge. A warned or stopping one,
// to be seen at a glance among 198, is outlined kThickOutline pixels wide
// inside its edge (filled whole when too small to leave an inside) and,
// inside that outline, hatched with lines where x + y is a multiple of
// kHatchPitch. `hatch` draws the hatch alone, else the outline alone.
void DrawPiece(Canvas& canvas, const Rect& r, Finding finding, bool hatch) {
  const Colour colour = ColourOf(finding);
  if (finding == Finding::kClean) {
    if (!hatch) canvas.Outline(r.x, r.y, r.width, r.height, colour);
    return;
  }
  const std::int64_t inset = kThickOutline;
  if (!hatch) {
    for (std::int64_t d = 0; d < inset && 2 * d < r.width && 2 * d < r.height; ++d) {
      canvas.Outline(r.x + d, r.y + d, r.width - 2 * d, r.height - 2 * d, colour);
    }
    return;
  }
  for (std::int64_t y = r.y + inset; y < r.y + r.height - inset; ++y) {
    for (std::int64_t x = r.x + inset; x < r.x + r.width - inset; ++x) {
      if ((x + y) % kHatchPitch == 0) canvas.Set(x, y, colour);
    }
  }
}

}  // namespace

TBitmap RenderCheckMap(const TBitmap& picture, const std::vector<PieceFinding>& pieces,
                       const Legend& legend) {
  const std::int32_t width = picture.Width(), height = picture.Height();
  std::int32_t map_width = std::max(width, kMapLegendWidth);
  std::int32_t map_height = height + kMapLegendHeight;
  const bool band = height <= INT32_MAX - kMapLegendHeight &&
                    RowStride(static_cast<std::uint64_t>(map_width), 24) *
                            static_cast<std::uint64_t>(map_height) <=
                        kMaxPixelBytes;
  if (!band) map_width = width, map_height = height;

  TBitmap map;
  map.SetPixelFormat(TPixelFormat::pf24bit);
  map.SetWidth(map_width);
  map.SetHeight(map_height);
  Canvas whole(map, map_width, map_height);
  for (std::int32_t y = 0; y < height; ++y) {
    std::memcpy(map.ScanLine(y), picture.ScanLine(y), static_cast<std::size_t>(width) * 3);
  }
  whole.Fill(width, 0, map_width - width, height, kMapLegendGround);
  whole.Fill(0, height, map_width, map_height - height, kMapLegendGround);

  // Outlines only on the picture's own pixels, never in the legend's band.
  // The hatches go first and the clean outlines before the others, so that
  // every outline shows whole and a warned or stopping piece's outline wins
  // where it shares pixels with a clean one.
  Canvas canvas(map, width, height);
  for (const bool hatches : {true, false}) {
    for (const Finding finding : {Finding::kClean, Finding::kWarned, Finding::kStop}) {
      for (std::size_t i = 0; i < SkinLayout.size() && i < pieces.size(); ++i) {
        const LayoutEntry& e = SkinLayout[i];
        if (pieces[i].finding != finding) continue;
        if (pieces[i].not_reached && !LiesInside(e, width, height)) continue;
        DrawPiece(canvas, {e.X, e.Y, e.Width, e.Height}, finding, hatches);
      }
    }
  }

  const std::int64_t top = band ? height : 0;
  if (!band) whole.Fill(0, 0, kMapLegendWidth, kMapLegendHeight, kMapLegendGround);
  std::int64_t y = top + kLegendMargin;
  for (std::size_t i = 0; i < kFindingCount; ++i) {
    const std::string_view text = legend.findings[i];
    if (text.empty()) continue;  // a finding the command does not make
    // Each swatch drawn as the map draws a piece of its finding.
    const Rect swatch{kLegendMargin, y, kSwatchWidth, kSwatchHeight};
    for (const bool hatches : {true, false}) {
      DrawPiece(whole, swatch, static_cast<Finding>(i), hatches);
    }
    whole.Text(kTextLeft, y, text.substr(0, kLongestLegendText), kMapLegendText);
    y += kLineHeight;
  }
  return map;
}

}  // namespace dravex::kit
