// Copying a rectangle of the template into a cut-out.
#include <algorithm>
#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "app/cutter.h"
#include "app/layout.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

TBitmap Blank(int width, int height) {
  return Picture(width, height, [](int, int) { return Rgb{255, 255, 255}; });
}

// "KIND: message" of the copy's error, or "" when it raises none.
std::string ErrorOfCopy(const TBitmap& source, TBitmap& dest, int x, int y, int w, int h) {
  return ErrorOf([&] { CopyRegion(source, dest, x, y, w, h); });
}

const std::string kRowOut = "EInvalidGraphicOperation: Scan line index out of range";
const std::string kColumnOut = "EInvalidGraphicOperation: Scan line column out of range";

TEST(CopyRegion, CopiesTheRectangleBytesUnchanged) {
  const TBitmap source = Picture(10, 9, PositionColour);
  TBitmap dest = Blank(3, 4);
  CopyRegion(source, dest, 7, 5, 3, 4);  // touches the last column and row
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 3; ++x) {
      const std::uint8_t* p = dest.ScanLine(y) + 3 * x;
      EXPECT_EQ((Rgb{p[2], p[1], p[0]}), PositionColour(7 + x, 5 + y));
    }
    // The three padding bytes behind the 9 pixel bytes are not touched.
    ASSERT_EQ(dest.Stride(), 12u);
    for (int pad = 9; pad < 12; ++pad) EXPECT_EQ(dest.ScanLine(y)[pad], 0) << y;
  }
}

TEST(CopyRegion, RowsPastTheBottomFailWhenFetched) {
  const TBitmap source = Picture(10, 9, PositionColour);
  TBitmap dest = Blank(2, 4);
  EXPECT_EQ(ErrorOfCopy(source, dest, 0, 7, 2, 4), kRowOut);
  // The rows above the bottom were copied first.
  EXPECT_EQ(dest.ScanLine(1)[0], PositionColour(0, 8).b);
  EXPECT_EQ(dest.ScanLine(2)[0], 255);
}

TEST(CopyRegion, ColumnsPastTheEdgeFailAfterTheRowTest) {
  const TBitmap source = Picture(10, 9, PositionColour);
  TBitmap dest = Blank(5, 2);
  EXPECT_EQ(ErrorOfCopy(source, dest, 6, 0, 5, 2), kColumnOut);
  EXPECT_EQ(dest.ScanLine(0)[0], 255);  // nothing of the row was copied
  EXPECT_EQ(ErrorOfCopy(source, dest, -1, 0, 5, 2), kColumnOut);
  // A rectangle both too low and too wide reports its rows.
  EXPECT_EQ(ErrorOfCopy(source, dest, 6, 9, 5, 2), kRowOut);
  // An empty template has no rows at all.
  EXPECT_EQ(ErrorOfCopy(TBitmap(), dest, 0, 0, 5, 2), kRowOut);
  // The destination is tested as well: never a write past its rows.
  TBitmap narrow = Blank(2, 2);
  EXPECT_EQ(ErrorOfCopy(source, narrow, 0, 0, 5, 2), kColumnOut);
}

TEST(CopyRegion, RowIndexBeyondTheIntegerRange) {
  const TBitmap source = Picture(4, 4, PositionColour);
  TBitmap dest = Blank(1, 2);
  EXPECT_EQ(ErrorOfCopy(source, dest, 0, INT32_MAX, 1, 2), kRowOut);
}

TEST(CutRegion, SavesThePieceUnderItsName) {
  TempDir dir;
  TemplateBitmap = std::make_unique<TBitmap>(Picture(30, 20, PositionColour));
  CutRegion(3, 4, 5, 6, (dir / "piece").c_str());
  TemplateBitmap.reset();
  EXPECT_EQ(ReadFile(dir / "piece.bmp"), ExpectedCutout(PositionColour, 3, 4, 5, 6));
}

TEST(CutPiece, GivesTheRectangleAsANew24BitImage) {
  const TBitmap source = Picture(30, 20, PositionColour);
  const TBitmap piece = CutPiece(source, LayoutEntry{"p", 3, 4, 5, 6});
  EXPECT_EQ(piece.PixelFormat(), TPixelFormat::pf24bit);
  ASSERT_EQ(piece.Width(), 5);
  ASSERT_EQ(piece.Height(), 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(piece, x, y), PositionColour(3 + x, 4 + y));
  }
}

TEST(LiesInside, EdgesAndTheIntegerRange) {
  struct Case {
    LayoutEntry entry;
    bool inside;
  };
  const Case cases[] = {
      {{"fits exactly", 0, 0, 10, 8}, true},
      {{"last column and row", 9, 7, 1, 1}, true},
      {{"one column too far", 1, 0, 10, 8}, false},
      {{"one row too far", 0, 1, 10, 8}, false},
      {{"left of the picture", -1, 0, 2, 2}, false},
      {{"above the picture", 0, -1, 2, 2}, false},
      {{"past the integer range", INT32_MAX, 0, 1, 1}, false},
      {{"rows past the integer range", 0, INT32_MAX, 1, 2}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LiesInside(c.entry, 10, 8), c.inside) << c.entry.Name;
  }
}

// Whatever the template's size, the cut fails for exactly the entries that
// do not lie inside it, so check's counts of them agree with a run.
TEST(LiesInside, AgreesWithTheCutForEveryEntry) {
  const int sizes[][2] = {{667, 1089}, {666, 1089}, {667, 1088}, {700, 1100},
                          {600, 1000}, {420, 560},  {1, 1}};
  std::vector<TBitmap> templates;
  templates.emplace_back();  // empty: no rows at all
  for (const auto& size : sizes) templates.push_back(Blank(size[0], size[1]));
  for (const TBitmap& image : templates) {
    for (const LayoutEntry& e : SkinLayout) {
      bool cut = true;
      try {
        CutPiece(image, e);
      } catch (const Exception&) {
        cut = false;
      }
      EXPECT_EQ(cut, LiesInside(e, image.Width(), image.Height()))
          << e.Name << " in " << image.Width() << " x " << image.Height();
    }
  }
}

// The template's pixels of row `y` as stored: zero bytes but for `bytes`
// placed from byte `first` on; the other rows all zero.
Bytes StoredRows(std::size_t stride, int y, std::size_t first, const Bytes& bytes) {
  Bytes rows(stride * kTemplateHeight, 0);
  const std::size_t row = static_cast<std::size_t>(kTemplateHeight - 1 - y) * stride;
  std::copy(bytes.begin(), bytes.end(), rows.begin() + static_cast<std::ptrdiff_t>(row + first));
  return rows;
}

// Colour-table bytes (blue, green, red, 0) of the colours in index order.
Bytes TableOf(const std::vector<Rgb>& colours) {
  Bytes table;
  for (const Rgb& c : colours) table.insert(table.end(), {c.b, c.g, c.r, 0});
  return table;
}

TBitmap LoadTemplate(const BmpFields& fields) {
  const Bytes file = BuildBmp(fields);
  TMemoryStream stream(file.data(), file.size());
  TBitmap image;
  image.LoadFromStream(stream);
  return image;
}

// ico_curse lies at columns 361 to 372 of row 503 on: its first column is
// the second pixel of a byte at 1 bit per pixel and the low half of one at
// 4, its last column neither a byte's last pixel at 1 bit nor at 4.
constexpr LayoutEntry kIcoCurse = SkinLayout[139];
static_assert(kIcoCurse.X == 361 && kIcoCurse.Y == 503 && kIcoCurse.Width == 12);

TEST(CutPiece, OneBitPieceBetweenByteBoundaries) {
  const Rgb o{0x10, 0x20, 0x30}, i{0xF0, 0xE0, 0xD0};  // entries 0 and 1
  BmpFields f;
  f.width = kTemplateWidth;
  f.height = kTemplateHeight;
  f.bit_count = 1;
  f.colour_table = TableOf({o, i});
  // Bytes 45 and 46 of the 84-byte row hold columns 360 to 375:
  // 0x61 = 0110 0001, 0x2B = 0010 1011.
  f.pixels = StoredRows(84, 503, 45, {0x61, 0x2B});
  const TBitmap piece = CutPiece(LoadTemplate(f), kIcoCurse);
  const Rgb want[12] = {i, i, o, o, o, o, i, o, o, i, o, i};
  for (int x = 0; x < 12; ++x) EXPECT_EQ(PixelAt(piece, x, 0), want[x]) << "column " << x;
  EXPECT_EQ(PixelAt(piece, 0, 1), o);
  EXPECT_EQ(PixelAt(piece, 11, 1), o);
}

TEST(CutPiece, FourBitPieceBetweenByteBoundaries) {
  const std::vector<Rgb> table = {
      {0x00, 0x00, 0x00}, {0x11, 0x01, 0xF0}, {0x22, 0x02, 0xE0}, {0x33, 0x03, 0xD0},
      {0x44, 0x04, 0xC0}, {0x55, 0x05, 0xB0}, {0x66, 0x06, 0xA0}, {0x77, 0x07, 0x90},
      {0x88, 0x08, 0x80}, {0x99, 0x09, 0x70}, {0xAA, 0x0A, 0x60}, {0xBB, 0x0B, 0x50},
      {0xCC, 0x0C, 0x40}, {0xDD, 0x0D, 0x30}, {0xEE, 0x0E, 0x20}, {0xFF, 0x0F, 0x10},
  };
  BmpFields f;
  f.width = kTemplateWidth;
  f.height = kTemplateHeight;
  f.bit_count = 4;
  f.colour_table = TableOf(table);
  // Bytes 180 to 186 of the 336-byte row hold columns 360 to 373: index 15
  // at 360, 1 to 12 across the piece, 14 at 373.
  f.pixels = StoredRows(336, 503, 180, {0xF1, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCE});
  const TBitmap piece = CutPiece(LoadTemplate(f), kIcoCurse);
  const Rgb want[12] = {
      {0x11, 0x01, 0xF0}, {0x22, 0x02, 0xE0}, {0x33, 0x03, 0xD0}, {0x44, 0x04, 0xC0},
      {0x55, 0x05, 0xB0}, {0x66, 0x06, 0xA0}, {0x77, 0x07, 0x90}, {0x88, 0x08, 0x80},
      {0x99, 0x09, 0x70}, {0xAA, 0x0A, 0x60}, {0xBB, 0x0B, 0x50}, {0xCC, 0x0C, 0x40},
  };
  for (int x = 0; x < 12; ++x) EXPECT_EQ(PixelAt(piece, x, 0), want[x]) << "column " << x;
  EXPECT_EQ(PixelAt(piece, 0, 1), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace dravex::test
