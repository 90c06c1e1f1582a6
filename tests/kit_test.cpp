// The guide template: its size, its colours, the nested pieces and the
// labels, read back from the rendered picture.
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "kit/commands/output.h"
#include "kit/render/font.h"
#include "kit/render/guide.h"
#include "tests/test_support.h"

namespace dravex::kit {
namespace {

// One guide for all cases: it is the same every time.
const TBitmap& Guide() {
  static const TBitmap guide = RenderGuide();
  return guide;
}

// The piece painted last at a pixel, as the paint order says; none outside.
std::optional<std::size_t> TopPieceAt(int x, int y) {
  std::optional<std::size_t> top;
  for (std::size_t index : PaintOrder()) {
    const LayoutEntry& e = SkinLayout[index];
    if (x >= e.X && x < e.X + e.Width && y >= e.Y && y < e.Y + e.Height) top = index;
  }
  return top;
}

TEST(GuideTemplate, SizeAndBackground) {
  const TBitmap& guide = Guide();
  ASSERT_EQ(guide.Width(), kTemplateWidth);
  ASSERT_EQ(guide.Height(), kTemplateHeight);
  ASSERT_EQ(guide.PixelFormat(), TPixelFormat::pf24bit);
  for (int y = 0; y < kTemplateHeight; ++y) {
    for (int x = 0; x < kTemplateWidth; ++x) {
      if (!TopPieceAt(x, y)) {
        ASSERT_EQ(PixelAt(guide, x, y), kGuideBackground) << x << "," << y;
      }
    }
  }
}

// Where a piece is on top, its pixels are its outline, its label's glyphs, or
// its own light fill; every piece shows.
TEST(GuideTemplate, EveryPieceShowsItsFillAndOutline) {
  const TBitmap& guide = Guide();
  std::vector<long> fill_pixels(SkinLayout.size(), 0);
  for (int y = 0; y < kTemplateHeight; ++y) {
    for (int x = 0; x < kTemplateWidth; ++x) {
      const auto top = TopPieceAt(x, y);
      if (!top) continue;
      const Colour got = PixelAt(guide, x, y);
      if (got == GuideFill(*top)) {
        ++fill_pixels[*top];
      } else if (got != GuideOutline(*top)) {
        ASSERT_EQ(got, kGuideText) << SkinLayout[*top].Name << " at " << x << "," << y;
      }
    }
  }
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    const LayoutEntry& e = SkinLayout[i];
    const Colour fill = GuideFill(i), edge = GuideOutline(i);
    // The one piece under an identical twin shows as that twin.
    if (std::string(e.Name) != "btn_resize") {
      EXPECT_GT(fill_pixels[i], 0) << e.Name << " is not visible";
    }
    // Light fill, darker outline, both apart from the grey around them.
    EXPECT_GE(std::min({fill.r, fill.g, fill.b}), 150) << e.Name;
    EXPECT_LT(edge.r + edge.g + edge.b, fill.r + fill.g + fill.b) << e.Name;
    EXPECT_NE(fill, kGuideBackground);
  }
}

// The outline is the piece's edge pixels; a piece under 3 pixels thin is all
// fill, so that its colour shows at all.
TEST(GuideTemplate, OutlineAtKnownPixels) {
  enum class Part { kOutline, kFill };
  struct Probe {
    int x, y;
    std::size_t entry;  // in table order, from 0
    Part part;
  };
  const Probe probes[] = {
      // btn_back, 282, 779, 42 x 20: its four corners and one pixel inside.
      {282, 779, 0, Part::kOutline},
      {323, 779, 0, Part::kOutline},
      {282, 798, 0, Part::kOutline},
      {323, 798, 0, Part::kOutline},
      {300, 779, 0, Part::kOutline},
      {283, 780, 0, Part::kFill},
      {322, 797, 0, Part::kFill},
      // basic_interface\dialog_mid, 566, 1065, 2 x 24.
      {566, 1065, 123, Part::kFill},
      {567, 1088, 123, Part::kFill},
      // basic_interface\gzeblue_mid, 286, 656, 1 x 8.
      {286, 656, 132, Part::kFill},
      {286, 663, 132, Part::kFill},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(PixelAt(Guide(), p.x, p.y),
              p.part == Part::kOutline ? GuideOutline(p.entry) : GuideFill(p.entry));
  }
}

TEST(GuideTemplate, NestedPiecesAndTheirContainersBothShow) {
  int pairs = 0;
  for (std::size_t outer = 0; outer < SkinLayout.size(); ++outer) {
    for (std::size_t inner = 0; inner < SkinLayout.size(); ++inner) {
      if (!Contains(SkinLayout[outer], SkinLayout[inner])) continue;
      ++pairs;
      const LayoutEntry& in = SkinLayout[inner];
      // The inner piece's middle shows the inner piece, over its container.
      const auto top = TopPieceAt(in.X + in.Width / 2, in.Y + in.Height / 2);
      ASSERT_TRUE(top.has_value());
      EXPECT_FALSE(Contains(SkinLayout[*top], in)) << in.Name << " hidden under its container";
      // Its corner too: it or a piece inside it is on top there.
      const auto corner = TopPieceAt(in.X, in.Y);
      EXPECT_TRUE(*corner == inner || Contains(in, SkinLayout[*corner])) << in.Name;
    }
  }
  EXPECT_EQ(pairs, 13 + 3 + 2);  // basewin_bg's 13, titlebar_fix's 3, dialog_bg's 2
}

// The label, read back glyph by glyph from the picture.
std::string ReadLabel(const std::vector<LabelLine>& lines) {
  const TBitmap& guide = Guide();
  std::string text;
  for (const LabelLine& line : lines) {
    for (std::size_t c = 0; c < line.text.size(); ++c) {
      const int left = line.x + static_cast<int>(c) * kCellWidth;
      char read = '?';
      for (char candidate : std::string("abcdefghijklmnopqrstuvwxyz0123456789_")) {
        const Glyph& glyph = *GlyphOf(candidate);
        bool same = true;
        for (int gy = 0; gy < kGlyphHeight && same; ++gy) {
          for (int gx = 0; gx < kGlyphWidth && same; ++gx) {
            same =
                (PixelAt(guide, left + gx, line.y + gy) == kGuideText) == GlyphPixel(glyph, gx, gy);
          }
        }
        if (same) {
          read = candidate;
          break;
        }
      }
      text += read;
    }
  }
  return text;
}

TEST(GuideTemplate, NamesAreReadableWhereTheyFit) {
  std::set<std::string> labelled;
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    const auto label = GuideLabel(i);
    if (!label) continue;
    const LayoutEntry& e = SkinLayout[i];
    EXPECT_EQ(ReadLabel(*label), std::string(FileNameOf(e))) << e.Name;
    for (const LabelLine& line : *label) {
      // Inside the outline.
      EXPECT_GT(line.x, e.X);
      EXPECT_GT(line.y, e.Y);
      EXPECT_LT(line.x + static_cast<int>(line.text.size()) * kCellWidth - 1, e.X + e.Width);
      EXPECT_LT(line.y + kGlyphHeight, e.Y + e.Height);
    }
    labelled.insert(std::string(FileNameOf(e)));
  }
  // Every piece with room for its name on one line carries it.
  for (const LayoutEntry& e : SkinLayout) {
    const int needed = static_cast<int>(FileNameOf(e).size()) * kCellWidth - 1;
    if (needed <= e.Width - 2 && kGlyphHeight <= e.Height - 2 &&
        std::string(e.Name) != "btn_resize") {
      EXPECT_EQ(labelled.count(std::string(FileNameOf(e))), 1u) << e.Name;
    }
  }
}

TEST(GuideFont, EveryNameCharacterHasAGlyph) {
  for (const LayoutEntry& e : SkinLayout) {
    for (char c : FileNameOf(e)) EXPECT_NE(GlyphOf(c), nullptr) << e.Name;
  }
  EXPECT_EQ(GlyphOf('\\'), nullptr);
  // No two characters share a glyph, or a label could not be read back.
  std::set<Glyph> glyphs;
  for (char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789_")) glyphs.insert(*GlyphOf(c));
  EXPECT_EQ(glyphs.size(), 37u);
}

// A file that takes the output's name after the look before loading and
// before the save's end: the save refuses with the same line as the look,
// and neither the file nor a temporary is touched or left.
TEST(KitOutput, AFileThatCameMeanwhileIsRefusedWithTheSameLine) {
  test::TempDir dir;
  const Output output{dir / "guide.bmp", false};
  std::ostringstream err;
  ASSERT_FALSE(RefusedAsExisting("guide", output, err));
  const test::Bytes came(9, 0x34);
  test::WriteFile(output.path, came);
  EXPECT_FALSE(Save("guide", Guide(), output, err));
  EXPECT_EQ(err.str(), "dravex-kit guide: " + output.path +
                           " exists; nothing written (--force writes over it)\n");
  std::ostringstream look;
  EXPECT_TRUE(RefusedAsExisting("guide", output, look));
  EXPECT_EQ(look.str(), err.str());
  EXPECT_EQ(test::ReadFile(output.path), came);
  EXPECT_EQ(test::Listing(dir.path()), std::set<std::string>{"guide.bmp"});

  // Forced, the same save replaces it.
  EXPECT_TRUE(Save("guide", Guide(), {output.path, true}, err));
  EXPECT_EQ(test::ReadFile(output.path).size(), 54u + 2004u * 1089u);
  EXPECT_EQ(test::Listing(dir.path()), std::set<std::string>{"guide.bmp"});
}

}  // namespace
}  // namespace dravex::kit
