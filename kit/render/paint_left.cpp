#include "kit/render/paint_left.h"

#include <algorithm>

#include "app/layout.h"
#include "app/layout_facts.h"
#include "kit/render/font.h"
#include "kit/render/guide.h"

namespace dravex::kit {
namespace {

bool Overlap(const LayoutEntry& a, const LayoutEntry& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

bool Holds(const LayoutEntry& e, int x, int y) {
  return x >= e.X && x < e.X + e.Width && y >= e.Y && y < e.Y + e.Height;
}

bool SameRectangle(const LayoutEntry& a, const LayoutEntry& b) {
  return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}

// The letters of the piece's label, one flag a pixel of its rectangle.
std::vector<bool> LabelPixels(std::size_t index) {
  const LayoutEntry& e = SkinLayout[index];
  std::vector<bool> letters(static_cast<std::size_t>(e.Width) * static_cast<std::size_t>(e.Height));
  const auto label = GuideLabel(index);
  if (!label) return letters;
  for (const LabelLine& line : *label) {
    for (std::size_t c = 0; c < line.text.size(); ++c) {
      const Glyph* glyph = GlyphOf(line.text[c]);
      if (glyph == nullptr) continue;
      for (int gy = 0; gy < kGlyphHeight; ++gy) {
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
          if (!GlyphPixel(*glyph, gx, gy)) continue;
          const int x = line.x + static_cast<int>(c) * kCellWidth + gx - e.X;
          const int y = line.y + gy - e.Y;
          letters[static_cast<std::size_t>(y) * static_cast<std::size_t>(e.Width) +
                  static_cast<std::size_t>(x)] = true;
        }
      }
    }
  }
  return letters;
}

Paint PaintOf(const TBitmap& picture, std::size_t index, const std::vector<std::size_t>& above) {
  const LayoutEntry& e = SkinLayout[index];
  const Colour fill = GuideFill(index), edge = GuideOutline(index);
  const bool outlined = e.Width >= 3 && e.Height >= 3;
  const std::vector<bool> letters = LabelPixels(index);
  const int right = std::min(e.X + e.Width, picture.Width());
  const int bottom = std::min(e.Y + e.Height, picture.Height());
  std::size_t counted = 0, guide = 0;
  for (int y = std::max(e.Y, 0); y < bottom; ++y) {
    const std::uint8_t* row = picture.ScanLine(y);
    for (int x = std::max(e.X, 0); x < right; ++x) {
      if (letters[static_cast<std::size_t>(y - e.Y) * static_cast<std::size_t>(e.Width) +
                  static_cast<std::size_t>(x - e.X)]) {
        continue;
      }
      if (std::any_of(above.begin(), above.end(),
                      [&](std::size_t later) { return Holds(SkinLayout[later], x, y); })) {
        continue;
      }
      ++counted;
      const bool border =
          outlined && (x == e.X || y == e.Y || x == e.X + e.Width - 1 || y == e.Y + e.Height - 1);
      const Colour expected = border ? edge : fill;
      const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
      if (p[0] == expected.b && p[1] == expected.g && p[2] == expected.r) ++guide;
    }
  }
  if (counted == 0) return Paint::kPainted;
  if (guide == counted) return Paint::kNotPainted;
  return 2 * guide >= counted ? Paint::kPartly : Paint::kPainted;
}

}  // namespace

std::vector<Paint> PaintLeft(const TBitmap& picture) {
  const std::vector<std::size_t>& order = PaintOrder();
  std::vector<Paint> paint(SkinLayout.size(), Paint::kPainted);
  for (auto self = order.begin(); self != order.end(); ++self) {
    const LayoutEntry& e = SkinLayout[*self];
    // A piece of the same rectangle drawn later takes every pixel: it
    // speaks for both.
    const auto twin = std::find_if(self + 1, order.end(), [&](std::size_t later) {
      return SameRectangle(SkinLayout[later], e);
    });
    if (twin != order.end()) continue;
    std::vector<std::size_t> above;
    std::copy_if(self + 1, order.end(), std::back_inserter(above),
                 [&](std::size_t later) { return Overlap(SkinLayout[later], e); });
    paint[*self] = PaintOf(picture, *self, above);
  }
  for (auto self = order.begin(); self != order.end(); ++self) {
    const LayoutEntry& e = SkinLayout[*self];
    const auto twin = std::find_if(order.rbegin(), order.rend(), [&](std::size_t other) {
      return SameRectangle(SkinLayout[other], e);
    });
    paint[*self] = paint[*twin];
  }
  return paint;
}

std::size_t StillToPaint(const std::vector<Paint>& paint) {
  return static_cast<std::size_t>(
      std::count_if(paint.begin(), paint.end(), [](Paint p) { return p != Paint::kPainted; }));
}

std::string StillToPaintText(std::size_t count) {
  return count == 0 ? "" : ", " + std::to_string(count) + " still to paint";
}

}  // namespace dravex::kit
