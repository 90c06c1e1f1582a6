// Copying a rectangle of the template into a cut-out.
#include <gtest/gtest.h>

#include "app/cutter.h"
#include "platform/errors.h"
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

}  // namespace
}  // namespace dravex::test
