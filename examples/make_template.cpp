// Writes the bundled example template: every piece of the layout filled with
// a colour of its own and outlined in a darker shade, on a neutral grey, so
// that cutting it shows at a glance which file took which rectangle.
//
// Usage: make_template OUT.bmp
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/layout.h"
#include "bitmap/bitmap.h"
#include "platform/errors.h"

namespace {

using dravex::LayoutEntry;
using dravex::SkinLayout;
using dravex::TBitmap;

struct Rgb {
  std::uint8_t r, g, b;
};

// Hues spread by the golden angle, so neighbours in the table differ; integer
// arithmetic keeps the file identical on every build.
Rgb ColourOf(std::size_t index) {
  const unsigned hue = static_cast<unsigned>((index * 2225u) % 6000u);  // 0..5999
  const unsigned sector = hue / 1000, f = hue % 1000;
  const unsigned hi = 235, lo = 110;
  const unsigned up = lo + (hi - lo) * f / 1000, down = hi - (hi - lo) * f / 1000;
  switch (sector) {
    case 0: return {std::uint8_t(hi), std::uint8_t(up), std::uint8_t(lo)};
    case 1: return {std::uint8_t(down), std::uint8_t(hi), std::uint8_t(lo)};
    case 2: return {std::uint8_t(lo), std::uint8_t(hi), std::uint8_t(up)};
    case 3: return {std::uint8_t(lo), std::uint8_t(down), std::uint8_t(hi)};
    case 4: return {std::uint8_t(up), std::uint8_t(lo), std::uint8_t(hi)};
    default: return {std::uint8_t(hi), std::uint8_t(lo), std::uint8_t(down)};
  }
}

void Put(TBitmap& image, int x, int y, Rgb c) {
  std::uint8_t* p = image.ScanLine(y) + 3 * x;
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

void Paint(TBitmap& image, const LayoutEntry& e, Rgb fill) {
  const Rgb edge{std::uint8_t(fill.r * 3 / 5), std::uint8_t(fill.g * 3 / 5),
                 std::uint8_t(fill.b * 3 / 5)};
  for (int y = e.Y; y < e.Y + e.Height; ++y) {
    for (int x = e.X; x < e.X + e.Width; ++x) {
      const bool border = x == e.X || y == e.Y || x == e.X + e.Width - 1 || y == e.Y + e.Height - 1;
      Put(image, x, y, border ? edge : fill);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_template OUT.bmp\n");
    return 2;
  }
  try {
    TBitmap image;
    image.SetPixelFormat(dravex::TPixelFormat::pf24bit);
    image.SetWidth(dravex::kTemplateWidth);
    image.SetHeight(dravex::kTemplateHeight);
    for (int y = 0; y < image.Height(); ++y) {
      for (int x = 0; x < image.Width(); ++x) Put(image, x, y, {128, 128, 128});
    }
    // Larger pieces first, so that pieces lying inside another stay visible.
    std::vector<std::size_t> order(SkinLayout.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) {
      return SkinLayout[a].Width * SkinLayout[a].Height > SkinLayout[b].Width * SkinLayout[b].Height;
    });
    for (std::size_t i : order) Paint(image, SkinLayout[i], ColourOf(i));
    image.SaveToFile(argv[1]);
  } catch (const dravex::Exception& error) {
    std::fprintf(stderr, "%s: %s\n", error.ClassName(), error.Message().c_str());
    return 1;
  }
  return 0;
}
