// Which pieces are still to paint: a guide painted in part, read back.
#include "kit/render/paint_left.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/layout.h"
#include "app/layout_facts.h"
#include "kit/commands/commands.h"
#include "kit/render/font.h"
#include "kit/render/guide.h"
#include "tests/test_support.h"

namespace dravex::kit {
namespace {

constexpr Colour kPaint{1, 2, 3};  // no colour the guide draws

// An unknown name fails the test but does not stop it: the caller goes on with piece 0, so later
// mismatches may only follow from this one.
std::size_t IndexOf(std::string_view shown) {
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    if (ShownFileName(SkinLayout[i]) == shown) return i;
  }
  ADD_FAILURE() << "no piece " << shown;
  return 0;
}

// Rows are counted from the piece's own top, and nothing clips them to its height, so first +
// count must not exceed e.Height. A count of Height - 1 from row 0 leaves just the bottom row as
// it was.
void PaintRows(TBitmap& picture, const LayoutEntry& e, int first, int count) {
  for (int y = e.Y + first; y < e.Y + first + count; ++y) {
    for (int x = e.X; x < e.X + e.Width; ++x) SetPixel(picture, x, y, kPaint);
  }
}

// Other pieces that lie in the same rectangle are painted over too, which matters for containers.
void PaintAll(TBitmap& picture, const LayoutEntry& e) { PaintRows(picture, e, 0, e.Height); }

// The first container of the layout and the pieces inside it.
std::pair<std::size_t, std::vector<std::size_t>> AContainer() {
  // Outer pieces are tried in layout order and the first with something inside wins. This needs
  // Contains to be false for a piece and itself, or piece 0 would come back as its own inner
  // piece.
  for (std::size_t outer = 0; outer < SkinLayout.size(); ++outer) {
    std::vector<std::size_t> inner;
    for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
      if (Contains(SkinLayout[outer], SkinLayout[i])) inner.push_back(i);
    }
    if (!inner.empty()) return {outer, inner};
  }
  ADD_FAILURE() << "no container in the layout";
  return {};
}

TEST(PaintLeft, AGuidePaintedInPart) {
  // Named apart: lambdas below take them, which clang 14 does not allow of
  // a structured binding.
  const auto found = AContainer();
  const std::size_t container = found.first;
  const std::vector<std::size_t>& inside = found.second;
  const std::size_t ok = IndexOf("btn_ok.bmp");
  const std::size_t twin = IndexOf("btn_resize.bmp");
  const std::size_t other_twin = IndexOf("basic_interface/dialog_resize.bmp");
  // The btn_ok cases bracket what counts as painted: one pixel or one row gives partly, all rows
  // but one already gives painted. The lambdas hold references to the indices above, which must
  // outlive the table.
  struct Case {
    std::string what;
    std::function<void(TBitmap&)> paint;
    std::map<std::size_t, Paint> want;  // every other piece: not painted
  } const cases[] = {
      {"the guide as drawn", [](TBitmap&) {}, {}},
      {"one piece painted whole",
       [&](TBitmap& p) { PaintAll(p, SkinLayout[ok]); },
       {{ok, Paint::kPainted}}},
      {"one pixel of it painted",
       [&](TBitmap& p) { SetPixel(p, SkinLayout[ok].X + 5, SkinLayout[ok].Y + 1, kPaint); },
       {{ok, Paint::kPartly}}},
      {"its top row painted",
       [&](TBitmap& p) { PaintRows(p, SkinLayout[ok], 0, 1); },
       {{ok, Paint::kPartly}}},
      {"all but its bottom row painted",
       [&](TBitmap& p) { PaintRows(p, SkinLayout[ok], 0, SkinLayout[ok].Height - 1); },
       {{ok, Paint::kPainted}}},
      // A guide of other lettering may lie under the paint.
      {"its label's letters alone changed",
       [&](TBitmap& p) {
         const auto label = GuideLabel(ok);
         // A failure here returns from this lambda alone; the test then goes on with the picture
         // as it is.
         ASSERT_TRUE(label);
         for (const LabelLine& line : *label) {
           for (std::size_t c = 0; c < line.text.size(); ++c) {
             const Glyph* glyph = GlyphOf(line.text[c]);
             for (int gy = 0; gy < kGlyphHeight; ++gy) {
               for (int gx = 0; gx < kGlyphWidth; ++gx) {
                 if (glyph != nullptr && GlyphPixel(*glyph, gx, gy)) {
                   // Character c starts c cells to the right of line.x: for c = 2, glyph column 1
                   // lands at line.x + 2 * kCellWidth + 1. Only the pixels that form the letters
                   // change, and those must not count as paint.
                   SetPixel(p, line.x + static_cast<int>(c) * kCellWidth + gx, line.y + gy, kPaint);
                 }
               }
             }
           }
         }
       },
       {}},
      {"a container's inner pieces alone painted",
       [&](TBitmap& p) {
         // The container's own pixels are the ones outside its inner pieces, so it has to stay not
         // painted.
         for (std::size_t i : inside) PaintAll(p, SkinLayout[i]);
       },
       [&] {
         std::map<std::size_t, Paint> want{{container, Paint::kNotPainted}};
         for (std::size_t i : inside) want[i] = Paint::kPainted;
         return want;
       }()},
      {"a container painted around its untouched inner pieces",
       [&](TBitmap& p) {
         TBitmap guide = RenderGuide();
         // The order matters: the container is filled first, inner pieces included, and then the
         // guide's pixels are copied back over these. The other way round the fill would wipe them
         // out.
         PaintAll(p, SkinLayout[container]);
         for (std::size_t i : inside) {
           const LayoutEntry& e = SkinLayout[i];
           for (int y = e.Y; y < e.Y + e.Height; ++y) {
             for (int x = e.X; x < e.X + e.Width; ++x) SetPixel(p, x, y, PixelAt(guide, x, y));
           }
         }
       },
       {{container, Paint::kPainted}}},
      // Two pieces of one rectangle are one to paint.
      {"a rectangle of two pieces painted",
       [&](TBitmap& p) { PaintAll(p, SkinLayout[twin]); },
       {{twin, Paint::kPainted}, {other_twin, Paint::kPainted}}},
      {"one pixel of it painted",
       [&](TBitmap& p) { SetPixel(p, SkinLayout[twin].X + 3, SkinLayout[twin].Y + 3, kPaint); },
       {{twin, Paint::kPartly}, {other_twin, Paint::kPartly}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drawn anew for each case, so that no paint carries over.
    TBitmap picture = RenderGuide();
    c.paint(picture);
    const std::vector<Paint> paint = PaintLeft(picture);
    // Fatal, as the loop indexes paint by layout position.
    ASSERT_EQ(paint.size(), SkinLayout.size());
    for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
      const auto want = c.want.find(i);
      EXPECT_EQ(paint[i], want == c.want.end() ? Paint::kNotPainted : want->second)
          << ShownFileName(SkinLayout[i]);
    }
  }
}

// Only the pixels inside the picture count: a piece wholly past its edge
// has nothing of its own to paint.
TEST(PaintLeft, OnlyThePixelsInsideThePictureCount) {
  const TBitmap guide = RenderGuide();
  TBitmap cropped;
  cropped.SetPixelFormat(TPixelFormat::pf24bit);
  cropped.SetWidth(kTemplateWidth);
  cropped.SetHeight(1000);
  for (int y = 0; y < 1000; ++y) {
    for (int x = 0; x < kTemplateWidth; ++x) SetPixel(cropped, x, y, PixelAt(guide, x, y));
  }
  const std::vector<Paint> paint = PaintLeft(cropped);
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    const LayoutEntry& e = SkinLayout[i];
    // A piece that starts at row 1000 or below has no pixel left and reads as painted. One that
    // straddles the edge, say Y 990 and height 20, is judged by rows 990 to 999, which match the
    // guide, so it is not painted.
    EXPECT_EQ(paint[i], e.Y >= 1000 ? Paint::kPainted : Paint::kNotPainted) << ShownFileName(e);
  }
}

// check names them after the findings and before the verdict; they are no
// warning, so the exit status stays.
TEST(PaintLeft, CheckNamesThePiecesStillToPaint) {
  // In the first case the named pieces and the rest add up to the count: 3 + 195 = 198. A list of
  // exactly three is written out in full, with no "more".
  struct Case {
    std::string what;
    std::function<void(TBitmap&)> paint;
    std::vector<std::string> lines;  // between the findings and the verdict
  } const cases[] = {
      {"the guide",
       [](TBitmap&) {},
       {"not painted: 198 pieces: btn_back.bmp, btn_back_a.bmp, btn_back_b.bmp and 195 more"}},
      {"all but four painted, one partly",
       [](TBitmap& p) {
         // Three pieces stay untouched and one gets its top row only. The four have to lie clear
         // of the other pieces, since painting a container whole would cover what is inside it.
         for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
           const std::string name = ShownFileName(SkinLayout[i]);
           if (name == "btn_ok_a.bmp") {
             PaintRows(p, SkinLayout[i], 0, 1);
           } else if (name != "btn_ok.bmp" && name != "btn_ok_b.bmp" && name != "btn_sell.bmp") {
             PaintAll(p, SkinLayout[i]);
           }
         }
       },
       {"not painted: 3 pieces: btn_ok.bmp, btn_ok_b.bmp and btn_sell.bmp",
        "partly painted: 1 piece: btn_ok_a.bmp"}},
      {"every piece painted",
       [](TBitmap& p) {
         for (const LayoutEntry& e : SkinLayout) PaintAll(p, e);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap picture = RenderGuide();
    c.paint(picture);
    test::TempDir dir;
    picture.SaveToFile(dir / "t.bmp");
    std::ostringstream out, err;
    EXPECT_EQ(Check(dir / "t.bmp", {}, out, err), 0);
    std::vector<std::string> want = {"template: " + (dir / "t.bmp"), "kind: 24-bit",
                                     "size: 667 x 1089 pixels",
                                     "pieces: all 198 lie inside the template"};
    // Whole lists are compared below, so the place of these lines is tested along with their text.
    want.insert(want.end(), c.lines.begin(), c.lines.end());
    want.push_back("dravex would write all 198 pieces");
    std::vector<std::string> lines;
    std::istringstream said(out.str());
    for (std::string line; std::getline(said, line);) lines.push_back(line);
    EXPECT_EQ(lines, want);
    EXPECT_EQ(err.str(), "");
    // Without the comparison, as the benchmark times check, no such line.
    std::ostringstream plain;
    EXPECT_EQ(Check(dir / "t.bmp", {}, plain, err, false), 0);
    // This text is common to "not painted: " and "partly painted: ", so one search rules out both.
    EXPECT_EQ(plain.str().find("painted: "), std::string::npos) << plain.str();
  }
}

}  // namespace
}  // namespace dravex::kit
