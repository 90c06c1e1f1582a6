// dravex-kit check's warnings and map: a table of templates, each made to
// show one silent loss (and clean ones of every kind, which show none), and
// the map's outline colours at known pieces.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "kit/commands.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

constexpr int kW = kTemplateWidth, kH = kTemplateHeight;

// Run-length codes for a whole template: each row (from the bottom) is what
// `row_codes` gives, by default runs of index 1 across the row and an end of
// line; an end of picture closes it.
using RowCodes = std::function<Bytes(int y)>;
Bytes FullRow(bool four_bit) {
  const std::uint8_t value = four_bit ? 0x11 : 1;
  return {255, value, 255, value, 157, value, 0, 0};
}
Bytes RleCodes(bool four_bit, const RowCodes& row_codes) {
  Bytes out;
  for (int y = kH - 1; y >= 0; --y) {
    const Bytes row = row_codes ? row_codes(y) : FullRow(four_bit);
    out.insert(out.end(), row.begin(), row.end());
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

// Entry 0 blue 10, green 20, red 30; the others grey.
Bytes Table(int entries) {
  std::vector<Rgb> colours(static_cast<std::size_t>(entries), Rgb{128, 128, 128});
  if (entries > 0) colours[0] = {30, 20, 10};
  return ColourTable(colours);
}

BmpFields Indexed(int bits, const IndexFn& index, int entries = -1, int height = kH) {
  BmpFields f;
  f.width = kW;
  f.height = height;
  f.bit_count = static_cast<std::uint16_t>(bits);
  if (entries < 0) entries = 1 << bits;
  if (entries != (1 << bits)) f.clr_used = static_cast<std::uint32_t>(entries);
  f.colour_table = Table(entries);
  f.pixels = IndexRows(kW, height, bits, index);
  return f;
}

BmpFields RunLength(bool four_bit, const RowCodes& row_codes = nullptr, int entries = -1) {
  BmpFields f;
  f.width = kW;
  f.height = kH;
  f.bit_count = four_bit ? 4 : 8;
  f.compression = four_bit ? kCompressionRle4 : kCompressionRle8;
  const int full = four_bit ? 16 : 256;
  if (entries < 0) entries = full;
  if (entries != full) f.clr_used = static_cast<std::uint32_t>(entries);
  f.colour_table = Table(entries);
  f.pixels = RleCodes(four_bit, row_codes);
  return f;
}

BmpFields Words(int bits, std::uint32_t compression, const WordFn& word) {
  BmpFields f;
  f.width = kW;
  f.height = kH;
  f.bit_count = static_cast<std::uint16_t>(bits);
  f.compression = compression;
  f.pixels = WordRows(kW, kH, bits / 8, word);
  return f;
}

BmpFields BitFields(int bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                    const WordFn& word) {
  BmpFields f = Words(bits, kCompressionBitFields, word);
  f.mask_block = MaskBlock({red, green, blue});
  return f;
}

// A 124-byte header declaring 8-bit alpha (mask FF000000 at bytes 52..55,
// which BuildBmp leaves 0 and which are set here) over 8-8-8 colour.
Bytes WithAlphaFile(const std::function<std::uint32_t(int, int)>& alpha) {
  BmpFields f = Words(32, kCompressionBitFields,
                      [&](int x, int y) { return 0x00405060u | (alpha(x, y) << 24); });
  f.header_size = 124;
  f.header_masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
  Bytes file = BuildBmp(f);
  file[kFileHeaderSize + 55] = 0xFF;
  return file;
}

// The file cut off `keep_pixel_bytes` into its pixel data, which starts
// behind the 40-byte header and `table` bytes of colour table.
Bytes Truncated(Bytes file, std::size_t keep_pixel_bytes, std::size_t table) {
  file.resize(kFileHeaderSize + kInfoHeaderSize + table + keep_pixel_bytes);
  return file;
}

struct CheckOutcome {
  int code = -1;
  std::vector<std::string> warnings;
  std::string out;
};

CheckOutcome RunCheck(const Bytes& file, const std::string& map = "") {
  TempDir dir;
  WriteFile(dir / "t.bmp", file);
  std::ostringstream out;
  CheckOutcome outcome;
  outcome.code = kit::Check(dir / "t.bmp", map, out);
  outcome.out = out.str();
  std::istringstream lines(outcome.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("warning: ", 0) == 0) outcome.warnings.push_back(line);
  }
  return outcome;
}

unsigned Ones(int, int) { return 1; }
// One pixel of btn_back (282, 779, 42 x 20); (640, 100) lies in no piece.
bool InBtnBack(int x, int y) { return x == 290 && y == 785; }
bool OutsideEveryPiece(int x, int y) { return x == 640 && y == 100; }

struct Case {
  const char* name;
  Bytes file;
  std::vector<std::string> warnings;
};

std::vector<Case> Cases() {
  const std::string all198 =
      "in 198 pieces: btn_back.bmp, btn_back_a.bmp, btn_back_b.bmp and 195 more";
  const std::size_t stride24 = (kW * 3 + 3) / 4 * 4, stride8 = (kW + 3) / 4 * 4;
  BmpFields top_down8 = Indexed(8, Ones);
  top_down8.height = -kH;
  top_down8.pixels = IndexRows(kW, kH, 8, Ones, true);
  BmpFields short_size;
  short_size.width = kW;
  short_size.height = kH;
  short_size.pixels = Rows24(kW, kH, PositionColour);
  short_size.size_image = static_cast<std::uint32_t>(stride24 * 1000);
  BmpFields core = Indexed(8, Ones);
  core.header_size = kCoreHeaderSize;
  core.colour_table.clear();
  for (int i = 0; i < 256; ++i) core.colour_table.insert(core.colour_table.end(), {10, 20, 30});
  BmpFields end_of_picture = RunLength(true);
  // The bottom 100 rows, then the end of picture.
  end_of_picture.pixels.resize(100 * 8);
  end_of_picture.pixels.insert(end_of_picture.pixels.end(), {0, 1});
  BmpFields data_ends = RunLength(false);
  data_ends.pixels.resize(1000 * 8 + 3);  // inside the codes of row 88

  return {
      // One clean template of every kind: no warning.
      {"clean 24-bit", Bmp24(kW, kH, PositionColour), {}},
      {"clean 1-bit", BuildBmp(Indexed(1, Ones)), {}},
      {"clean 4-bit", BuildBmp(Indexed(4, Ones)), {}},
      {"clean 8-bit", BuildBmp(Indexed(8, Ones)), {}},
      {"clean 8-bit with a 2-entry table", BuildBmp(Indexed(8, Ones, 2)), {}},
      {"clean 8-bit, old header", BuildBmp(core), {}},
      {"clean RLE8", BuildBmp(RunLength(false)), {}},
      {"clean RLE4", BuildBmp(RunLength(true)), {}},
      {"clean 16-bit", BuildBmp(Words(16, kCompressionRgb, [](int x, int) { return x; })), {}},
      {"clean 16-bit masks",
       BuildBmp(BitFields(16, 0xF800, 0x07E0, 0x001F, [](int x, int) { return x; })),
       {}},
      // The fourth byte of a plain 32-bit file is no alpha, whatever it holds.
      {"clean 32-bit, fourth byte 0",
       BuildBmp(Words(32, kCompressionRgb, [](int x, int) { return x; })), {}},
      {"clean 32-bit masks, 40-byte header, fourth byte 0",
       BuildBmp(BitFields(32, 0xFF0000, 0xFF00, 0xFF, [](int x, int) { return x; })), {}},
      {"clean 32-bit alpha, all opaque", WithAlphaFile([](int, int) { return 0xFFu; }), {}},

      // Problems outside every piece are no warning.
      {"index past the table outside every piece",
       BuildBmp(Indexed(8, [](int x, int y) { return OutsideEveryPiece(x, y) ? 7u : 1u; }, 2)),
       {}},
      {"transparent pixel outside every piece",
       WithAlphaFile([](int x, int y) { return OutsideEveryPiece(x, y) ? 0u : 0xFFu; }), {}},
      {"delta outside every piece", BuildBmp(RunLength(false, [](int y) {
         // Row 100: 630 pixels, a delta over 20 (to 650), 17 more.
         if (y != 100) return FullRow(false);
         return Bytes{255, 1, 255, 1, 120, 1, 0, 2, 20, 0, 17, 1, 0, 0};
       })),
       {}},

      // The file ends inside its pixel data.
      {"24-bit ends two thirds in",
       Truncated(Bmp24(kW, kH, PositionColour), stride24 * 726, 0),
       {"warning: the file ends inside its pixel data: template rows 0 to 362 are missing and "
        "come out as #000000 (black); in 8 pieces: basic_interface/chatwin0_bg.bmp, "
        "basic_interface/collection_bg.bmp, basic_interface/exchange_bg.bmp and 5 more"}},
      {"8-bit top row first ends inside row 1060",
       Truncated(BuildBmp(top_down8), stride8 * 1060 + 450, 1024),
       {"warning: the file ends inside its pixel data: template rows 1060 to 1088 are missing "
        "(row 1060 from column 450 on) and come out as #1E140A (colour-table entry 0); in 8 "
        "pieces: esc_04a.bmp, esc_04b.bmp, esc_04c.bmp and 5 more"}},
      {"image size field ends the pixel data", BuildBmp(short_size),
       {"warning: the header's image size ends the pixel data early: template rows 0 to 88 are "
        "missing and come out as #000000 (black); in 2 pieces: "
        "basic_interface/collection_bg.bmp and basic_interface/skillcollection.bmp"}},

      // Run-length data leaving pixels unset, or running past a row's end.
      {"RLE8 delta inside btn_back", BuildBmp(RunLength(false, [](int y) {
         // Row 785: 290 pixels, a delta over 5, 372 more.
         if (y != 785) return FullRow(false);
         return Bytes{255, 1, 35, 1, 0, 2, 5, 0, 255, 1, 117, 1, 0, 0};
       })),
       {"warning: run-length data leaves pixels unset (by a delta) and they come out as #000000 "
        "(black); in 1 piece: btn_back.bmp"}},
      {"RLE8 early end of line on the bottom row", BuildBmp(RunLength(false, [](int y) {
         // Row 1088 ends after 100 pixels.
         if (y != kH - 1) return FullRow(false);
         return Bytes{100, 1, 0, 0};
       })),
       {"warning: run-length data leaves pixels unset (by an early end of line) and they come "
        "out as #000000 (black); in 2 pieces: basic_interface/dialog_bg.bmp and "
        "basic_interface/dialog_mid.bmp"}},
      {"RLE4 early end of picture", BuildBmp(end_of_picture),
       {"warning: run-length data leaves pixels unset (by an early end of picture) and they "
        "come out as #000000 (black); in 184 pieces: btn_back.bmp, btn_back_a.bmp, "
        "btn_back_b.bmp and 181 more"}},
      {"RLE8 data ending early", BuildBmp(data_ends),
       {"warning: run-length data leaves pixels unset (by the data ending early) and they come "
        "out as #000000 (black); in 2 pieces: basic_interface/collection_bg.bmp and "
        "basic_interface/skillcollection.bmp"}},
      {"RLE8 run past the end of row 1000", BuildBmp(RunLength(false, [](int y) {
         if (y != 1000) return FullRow(false);
         return Bytes{255, 1, 255, 1, 157, 1, 10, 1, 0, 0};
       })),
       {"warning: run-length codes run past the end of template row 1000, and the pixels past "
        "the end are dropped; in 3 pieces: esc_02a.bmp, esc_02b.bmp and esc_02c.bmp"}},

      // Indices past the colour table.
      {"8-bit index past a 2-entry table",
       BuildBmp(Indexed(8, [](int x, int y) { return InBtnBack(x, y) ? 5u : 1u; }, 2)),
       {"warning: pixel indices past the colour table's 2 entries come out as #000000 (black); "
        "in 1 piece: btn_back.bmp"}},
      {"4-bit index past a 12-entry table",
       BuildBmp(Indexed(4, [](int x, int y) { return InBtnBack(x, y) ? 12u : 1u; }, 12)),
       {"warning: pixel indices past the colour table's 12 entries come out as #000000 "
        "(black); in 1 piece: btn_back.bmp"}},
      {"1-bit index past a 1-entry table",
       BuildBmp(Indexed(1, [](int x, int y) { return InBtnBack(x, y) ? 1u : 0u; }, 1)),
       {"warning: pixel indices past the colour table's 1 entry come out as #000000 (black); "
        "in 1 piece: btn_back.bmp"}},
      {"RLE4 index past a 4-entry table", BuildBmp(RunLength(
                                              true,
                                              [](int y) {
                                                // Row 785: 290 pixels of 1, 1 and 9, 375 of 1.
                                                if (y != 785) return FullRow(true);
                                                return Bytes{255, 0x11, 35, 0x11, 2, 0x19,
                                                             255, 0x11, 120, 0x11, 0, 0};
                                              },
                                              4)),
       {"warning: pixel indices past the colour table's 4 entries come out as #000000 (black); "
        "in 1 piece: btn_back.bmp"}},

      // Channel masks: a header fact, every piece.
      {"16-bit zero blue mask",
       BuildBmp(BitFields(16, 0x7C00, 0x03E0, 0, [](int, int) { return 0; })),
       {"warning: the blue channel mask is 0, so blue is always 0; " + all198}},
      {"16-bit mask beyond the pixel",
       BuildBmp(BitFields(16, 0x7C00, 0x03E0, 0x1F0000, [](int, int) { return 0; })),
       {"warning: the blue channel mask 1F0000 has no bit inside the 16-bit pixel, so blue is "
        "always 0; " + all198}},
      {"32-bit mask with holes",
       BuildBmp(BitFields(32, 0xFF000000, 0xF0F000, 0xFF, [](int, int) { return 0; })),
       {"warning: the green channel mask F0F000 has holes (its bits are not one run), so green "
        "comes out in uneven steps; " + all198}},
      {"16-bit overlapping masks",
       BuildBmp(BitFields(16, 0xF800, 0x0FE0, 0x001F, [](int, int) { return 0; })),
       {"warning: the red and green channel masks share bits 800, which count in both "
        "channels; " + all198}},

      // Alpha.
      {"transparent pixels in btn_back and btn_cancel", WithAlphaFile([](int x, int y) {
         return InBtnBack(x, y) || (x == 300 && y == 890) ? 0x80u : 0xFFu;
       }),
       {"warning: the alpha channel (mask FF000000) has transparent pixels, and the cut keeps "
        "their colour and drops the alpha; in 2 pieces: btn_back.bmp and btn_cancel.bmp"}},
  };
}

TEST(CheckWarnings, OneLinePerSilentLossNamingThePieces) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const CheckOutcome check = RunCheck(c.file);
    EXPECT_EQ(check.warnings, c.warnings) << check.out;
    EXPECT_EQ(check.code, c.warnings.empty() ? 0 : 2) << check.out;
    EXPECT_NE(check.out.find("dravex would write all 198 pieces\n"), std::string::npos)
        << check.out;
  }
}

// Index 5 (past the table) in btn_back, and 1070 rows, so that the cut stops
// at dialog_bg (entry 120, 0, 1065, 600 x 24).
Bytes StoppingTemplate() {
  return BuildBmp(Indexed(8, [](int x, int y) { return InBtnBack(x, y) ? 5u : 1u; }, 2, 1070));
}

// Warnings come after the size and pieces lines and before the verdict; a
// template the cut stops on exits 1 even with warnings.
TEST(CheckWarnings, PlaceAndExitWhenTheCutStops) {
  const CheckOutcome check = RunCheck(StoppingTemplate());
  EXPECT_EQ(check.code, 1);
  EXPECT_EQ(check.out.substr(check.out.find("size: ")),
            "size: 667 x 1070 pixels\n"
            "pieces: 5 of 198 reach past the template's edge; it needs 667 x 1089 pixels\n"
            "warning: pixel indices past the colour table's 2 entries come out as #000000 "
            "(black); in 1 piece: btn_back.bmp\n"
            "dravex would stop at entry 120, basic_interface/dialog_bg.bmp, after writing 119 "
            "pieces: EInvalidGraphicOperation: Scan line index out of range\n");
}

// The map: outlines in the colour of what was found, the template's own
// pixels inside them, the legend in a band below.
TEST(CheckMap, OutlineColoursAtKnownPieces) {
  TempDir dir;
  const std::string map = dir / "map.bmp";
  ASSERT_EQ(RunCheck(StoppingTemplate(), map).code, 1);
  TBitmap picture;
  picture.LoadFromFile(map);
  ASSERT_EQ(picture.Width(), 667);
  ASSERT_EQ(picture.Height(), 1070 + 48);
  const Colour green{0, 200, 0}, yellow{255, 200, 0}, red{255, 0, 0}, grey{128, 128, 128},
      ground{48, 48, 48};
  struct Probe {
    int x, y;
    Colour want;
  };
  const Probe probes[] = {
      {282, 779, yellow},      // btn_back's corners: warned
      {323, 798, yellow},      //
      {326, 779, green},       // btn_back_a's: clean
      {367, 798, green},       //
      {283, 780, grey},        // inside btn_back: the template's pixel
      {290, 785, {0, 0, 0}},   // the index past the table, black as dravex cuts it
      {0, 1065, red},          // dialog_bg, the stop
      {599, 1069, red},        //
      {300, 1069, grey},       // its bottom edge lies past the picture: not drawn
      {100, 1068, grey},       // dialog_btn0 inside it reaches past the edge too: not drawn
      {640, 100, grey},        // outside every piece
      {300, 1070, ground},     // the legend's band
      {4, 1074, green},        // the legend's three swatches
      {4, 1088, yellow},       //
      {4, 1102, red},          //
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(PixelAt(picture, p.x, p.y), p.want);
  }
}

// A picture narrower than the legend gets a band as wide as the legend.
TEST(CheckMap, TinyTemplateStillGetsItsLegend) {
  TempDir dir;
  const std::string map = dir / "map.bmp";
  ASSERT_EQ(RunCheck(Bmp24(5, 5, [](int, int) { return Rgb{1, 2, 3}; }), map).code, 1);
  TBitmap picture;
  picture.LoadFromFile(map);
  ASSERT_EQ(picture.Width(), 164);
  ASSERT_EQ(picture.Height(), 5 + 48);
  EXPECT_EQ(PixelAt(picture, 4, 4), (Colour{1, 2, 3}));
  EXPECT_EQ(PixelAt(picture, 5, 0), (Colour{48, 48, 48}));
  EXPECT_EQ(PixelAt(picture, 4, 9), (Colour{0, 200, 0}));
}

}  // namespace
}  // namespace dravex::test
