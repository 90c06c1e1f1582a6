// The guide template: its size, its colours, the nested pieces and the
// labels, read back from the rendered picture.
#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "kit/commands/output.h"
#include "kit/render/font.h"
#include "kit/render/guide.h"
#include "support/expected_texts.h"
#include "tests/test_support.h"

namespace dravex::kit {
namespace {

// One guide for all cases: it is the same every time.
const TBitmap& Guide() {
  static const TBitmap guide = RenderGuide();
  return guide;
}

// The guide's pixels at known places, as the committed example has them. The
// build compares that example with the guide byte for byte; these catch a
// wrong guide committed together with its regenerated example.
TEST(GuideTemplate, SizeAndPixelsAtKnownPlaces) {
  const TBitmap& guide = Guide();
  ASSERT_EQ(guide.Width(), 667);
  ASSERT_EQ(guide.Height(), 1089);
  ASSERT_EQ(guide.PixelFormat(), TPixelFormat::pf24bit);
  struct Probe {
    int x, y;
    Colour want;
  };
  const Probe probes[] = {
      // btn_back, 282, 779, 42 x 20: outline, fill, a glyph of its name.
      {282, 779, {147, 96, 96}},
      {283, 780, {245, 160, 160}},
      {287, 786, {0, 0, 0}},
      // Beside it, outside every piece.
      {281, 779, {128, 128, 128}},
      // basewin_bg, and btn_status_off inside it: the inner piece on top.
      {205, 690, {180, 245, 160}},
      {207, 678, {96, 106, 147}},
      {230, 693, {160, 177, 245}},
      // Thin pieces, all fill: dialog_mid, 2 x 24 over dialog_bg's outline;
      // gzeblue_mid, 1 x 8.
      {565, 1065, {147, 135, 96}},
      {566, 1065, {160, 188, 245}},
      {567, 1088, {160, 188, 245}},
      {286, 656, {245, 160, 186}},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(PixelAt(guide, p.x, p.y), p.want);
  }
}

// Every piece's fill is light and its outline darker, both apart from the grey
// around them.
TEST(GuideTemplate, FillsAreLightAndOutlinesDarker) {
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    const Colour fill = GuideFill(i), edge = GuideOutline(i);
    EXPECT_GE(std::min({fill.r, fill.g, fill.b}), 150) << SkinLayout[i].Name;
    EXPECT_LT(edge.r + edge.g + edge.b, fill.r + fill.g + fill.b) << SkinLayout[i].Name;
    EXPECT_NE(fill, (Colour{128, 128, 128})) << SkinLayout[i].Name;
  }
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
  EXPECT_EQ(err.str(),
            "dravex-kit guide: " + output.path + std::string(test::kExpectedExistsRefusal) + "\n");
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
