#include "kit/render/guide.h"

#include <algorithm>

#include "kit/render/font.h"

namespace dravex::kit {

namespace {

// Hues spread by the golden angle, so neighbours in the table differ. Light
// colours: every channel between 160 and 245. Integer arithmetic keeps the
// guide identical on every build.
Colour Hue(std::size_t index) {
  const unsigned hue = static_cast<unsigned>((index * 2225u) % 6000u);
  const unsigned sector = hue / 1000, f = hue % 1000;
  const unsigned hi = 245, lo = 160;
  const auto up = static_cast<std::uint8_t>(lo + (hi - lo) * f / 1000);
  const auto down = static_cast<std::uint8_t>(hi - (hi - lo) * f / 1000);
  const auto h = static_cast<std::uint8_t>(hi), l = static_cast<std::uint8_t>(lo);
  switch (sector) {
    case 0: return {h, up, l};
    case 1: return {down, h, l};
    case 2: return {l, h, up};
    case 3: return {l, down, h};
    case 4: return {up, l, h};
    default: return {h, l, down};
  }
}

// The name in lines of at most `columns` characters, broken after "_";
// empty when a part between two breaks is itself too long.
std::vector<std::string> Wrap(std::string_view name, std::size_t columns) {
  std::vector<std::string> lines;
  std::string line;
  while (!name.empty()) {
    const std::size_t cut = name.find('_');
    const std::size_t length = cut == std::string_view::npos ? name.size() : cut + 1;
    const std::string_view part = name.substr(0, length);
    name.remove_prefix(length);
    if (line.size() + part.size() <= columns) {
      line += part;
      continue;
    }
    if (part.size() > columns) return {};
    if (!line.empty()) lines.push_back(line);
    line = std::string(part);
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

Colour GuideFill(std::size_t index) { return Hue(index); }

Colour GuideOutline(std::size_t index) {
  const Colour fill = Hue(index);
  return {static_cast<std::uint8_t>(fill.r * 3 / 5), static_cast<std::uint8_t>(fill.g * 3 / 5),
          static_cast<std::uint8_t>(fill.b * 3 / 5)};
}

std::optional<std::vector<LabelLine>> GuideLabel(std::size_t index) {
  const LayoutEntry& e = SkinLayout[index];
  const int inner_width = e.Width - 2, inner_height = e.Height - 2;  // inside the outline
  if (inner_width < kGlyphWidth || inner_height < kGlyphHeight) return std::nullopt;
  const std::vector<std::string> lines =
      Wrap(FileNameOf(e), static_cast<std::size_t>((inner_width + 1) / kCellWidth));
  const int block_height = static_cast<int>(lines.size()) * kCellHeight - 1;
  if (lines.empty() || block_height > inner_height) return std::nullopt;
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  const int block_width = static_cast<int>(longest) * kCellWidth - 1;

  // The pieces painted after this one, which would cover its label.
  const std::vector<std::size_t>& order = PaintOrder();
  const auto self = std::find(order.begin(), order.end(), index);
  auto covered = [&](const LayoutEntry& box) {
    return std::any_of(self + 1, order.end(),
                       [&](std::size_t later) { return Overlap(box, SkinLayout[later]); });
  };
  // The middle first, then the corners and edges of the inside.
  const int left = e.X + 1, top = e.Y + 1;
  const int free_x = inner_width - block_width, free_y = inner_height - block_height;
  const std::pair<int, int> places[] = {
      {free_x / 2, free_y / 2}, {0, 0},          {free_x, 0},         {0, free_y},
      {free_x, free_y},         {free_x / 2, 0}, {free_x / 2, free_y}};
  for (const auto& [dx, dy] : places) {
    // The label's block as a rectangle of the template, named by no file.
    const LayoutEntry box{"", left + dx, top + dy, block_width, block_height};
    if (covered(box)) continue;
    std::vector<LabelLine> placed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int line_width = static_cast<int>(lines[i].size()) * kCellWidth - 1;
      placed.push_back({box.X + (block_width - line_width) / 2,
                        box.Y + static_cast<int>(i) * kCellHeight, lines[i]});
    }
    return placed;
  }
  return std::nullopt;
}

namespace {

// Paints the guide through put(x, y, colour, shown): every pixel of the
// ground and then of each piece in the guide's order, a later pixel at a
// place over an earlier one. `shown` is whether the overlay shows the pixel:
// outlines, pieces too thin to have an inside, and the labels' letters.
template <class Put>
void PaintGuide(const Put& put) {
  for (int y = 0; y < kTemplateHeight; ++y) {
    for (int x = 0; x < kTemplateWidth; ++x) put(x, y, kGuideBackground, false);
  }
  for (std::size_t index : PaintOrder()) {
    const LayoutEntry& e = SkinLayout[index];
    const Colour fill = GuideFill(index), edge = GuideOutline(index);
    // Pieces one or two pixels thin have no inside: they are all fill.
    const bool outlined = e.Width >= 3 && e.Height >= 3;
    for (int y = e.Y; y < e.Y + e.Height; ++y) {
      for (int x = e.X; x < e.X + e.Width; ++x) {
        const bool border =
            outlined && (x == e.X || y == e.Y || x == e.X + e.Width - 1 || y == e.Y + e.Height - 1);
        put(x, y, border ? edge : fill, border || !outlined);
      }
    }
    for (const LabelPixel& p : LabelPixels(index)) put(p.x, p.y, kGuideText, true);
  }
}

}  // namespace

TBitmap RenderGuide() {
  TBitmap guide;
  guide.SetPixelFormat(TPixelFormat::pf24bit);
  guide.SetWidth(kTemplateWidth);
  guide.SetHeight(kTemplateHeight);
  PaintGuide([&](int x, int y, Colour colour, bool) { SetPixel(guide, x, y, colour); });
  return guide;
}

RgbaPicture RenderGuideOverlay() {
  RgbaPicture overlay(kTemplateWidth, kTemplateHeight);
  PaintGuide([&](int x, int y, Colour colour, bool shown) {
    overlay.Set(x, y, shown ? colour : Colour{}, shown ? 255 : 0);
  });
  // The letters in white, each ringed by a dark pixel wherever no letter is,
  // so that a name shows over light paint and dark paint alike.
  std::vector<bool> letter(static_cast<std::size_t>(kTemplateWidth) * kTemplateHeight);
  const auto at = [](int x, int y) { return static_cast<std::size_t>(y) * kTemplateWidth + x; };
  for (std::size_t index = 0; index < SkinLayout.size(); ++index) {
    for (const LabelPixel& p : LabelPixels(index)) {
      letter[at(p.x, p.y)] = true;
      overlay.Set(p.x, p.y, kOverlayText);
    }
  }
  for (std::size_t index = 0; index < SkinLayout.size(); ++index) {
    for (const LabelPixel& p : LabelPixels(index)) {
      for (int y = p.y - 1; y <= p.y + 1; ++y) {
        for (int x = p.x - 1; x <= p.x + 1; ++x) {
          if (x < 0 || y < 0 || x >= kTemplateWidth || y >= kTemplateHeight) continue;
          if (!letter[at(x, y)]) overlay.Set(x, y, kOverlayEdge);
        }
      }
    }
  }
  return overlay;
}

std::vector<LabelPixel> LabelPixels(std::size_t index) {
  std::vector<LabelPixel> pixels;
  const auto label = GuideLabel(index);
  if (!label) return pixels;
  for (const LabelLine& line : *label) {
    for (std::size_t c = 0; c < line.text.size(); ++c) {
      const Glyph* glyph = GlyphOf(line.text[c]);
      if (glyph == nullptr) continue;
      for (int gy = 0; gy < kGlyphHeight; ++gy) {
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
          if (GlyphPixel(*glyph, gx, gy)) {
            pixels.push_back({line.x + static_cast<int>(c) * kCellWidth + gx, line.y + gy});
          }
        }
      }
    }
  }
  return pixels;
}

}  // namespace dravex::kit
