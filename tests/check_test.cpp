// dravex-kit check's warnings and map: a table of templates, each made to
// show one silent loss (and clean ones of every kind, which show none), and
// the map's outline colours at known pieces.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include "app/layout.h"
#include "bitmap/load_notes.h"
#include "bitmap/png_format.h"
#include "bitmap/png_header.h"
#include "bitmap/psd_header.h"
#include "kit/commands/commands.h"
#include "kit/commands/file_kind.h"
#include "kit/commands/findings.h"
#include "kit/render/font.h"
#include "kit/render/map.h"
#include "support/expected_texts.h"
#include "support/png_builder.h"
#include "support/psd_builder.h"
#include "support/zip_builder.h"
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

// Full rows, and row `row` with `extra` codes behind its 667 pixels, before
// its end of line.
RowCodes PastTheEnd(bool four_bit, int row, Bytes extra) {
  return [=](int y) {
    Bytes codes = FullRow(four_bit);
    if (y == row) codes.insert(codes.end() - 2, extra.begin(), extra.end());
    return codes;
  };
}

// Full rows, and row 785 (through btn_back, 282..323) coded as `codes`.
RowCodes Row785(bool four_bit, Bytes codes) {
  return [=](int y) { return y == 785 ? codes : FullRow(four_bit); };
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

// The file cut off `keep_pixel_bytes` into its pixel data, wherever that
// starts.
Bytes CutPixels(Bytes file, std::size_t keep_pixel_bytes) {
  const std::size_t at = file.at(10) | file.at(11) << 8 | file.at(12) << 16 |
                         static_cast<std::size_t>(file.at(13)) << 24;
  file.resize(at + keep_pixel_bytes);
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
  outcome.code = kit::Check(dir / "t.bmp", {map, true}, out, out);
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
// One pixel in each of the first `count` pieces of the table: btn_back,
// btn_back_a, btn_back_b (at y 779), btn_buy, btn_buy_a (at y 823).
bool InFirstPieces(int count, int x, int y) {
  const int places[][2] = {{290, 785}, {334, 785}, {378, 785}, {290, 829}, {334, 829}};
  for (int i = 0; i < count; ++i) {
    if (x == places[i][0] && y == places[i][1]) return true;
  }
  return false;
}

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
  BmpFields tall8 = Indexed(8, Ones, -1, 1200);
  tall8.height = -1200;
  tall8.pixels = IndexRows(kW, 1200, 8, Ones, true);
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
       BuildBmp(Words(32, kCompressionRgb, [](int x, int) { return x; })),
       {}},
      {"clean 32-bit masks, 40-byte header, fourth byte 0",
       BuildBmp(BitFields(32, 0xFF0000, 0xFF00, 0xFF, [](int x, int) { return x; })),
       {}},
      {"clean 32-bit alpha, all opaque", WithAlphaFile([](int, int) { return 0xFFu; }), {}},

      // Problems outside every piece are no warning.
      {"index past the table outside every piece",
       BuildBmp(Indexed(
           8, [](int x, int y) { return OutsideEveryPiece(x, y) ? 7u : 1u; }, 2)),
       {}},
      {"transparent pixel outside every piece",
       WithAlphaFile([](int x, int y) { return OutsideEveryPiece(x, y) ? 0u : 0xFFu; }),
       {}},
      {"delta outside every piece",
       BuildBmp(RunLength(false,
                          [](int y) {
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
      {"image size field ends the pixel data",
       BuildBmp(short_size),
       {"warning: the header's image size ends the pixel data early: template rows 0 to 88 are "
        "missing and come out as #000000 (black); in 2 pieces: "
        "basic_interface/collection_bg.bmp and basic_interface/skillcollection.bmp"}},

      // Only the pixels the missing bytes make count: not the last row's
      // padding, not rows below every piece, and not as transparent.
      {"24-bit missing only the last row's padding",
       Truncated(Bmp24(kW, kH, PositionColour), stride24 * kH - 1, 0),
       {}},
      // A file that ends inside a row's padding has that row whole: the rows
      // named start below it, with no column past the picture's width.
      {"24-bit ends inside the padding of row 362",
       Truncated(Bmp24(kW, kH, PositionColour), stride24 * 726 + kW * 3 + 1, 0),
       {"warning: the file ends inside its pixel data: template rows 0 to 361 are missing and "
        "come out as #000000 (black); in 8 pieces: basic_interface/chatwin0_bg.bmp, "
        "basic_interface/collection_bg.bmp, basic_interface/exchange_bg.bmp and 5 more"}},
      // 667 pixels at 4 bits: 334 bytes and 2 of padding, 336 a row.
      {"4-bit ends inside the padding of row 1000",
       Truncated(BuildBmp(Indexed(4, Ones)), 336 * 88 + 335, 64),
       {"warning: the file ends inside its pixel data: template rows 0 to 999 are missing and "
        "come out as #1E140A (colour-table entry 0); in 187 pieces: btn_back.bmp, "
        "btn_back_a.bmp, btn_back_b.bmp and 184 more"}},
      {"8-bit top row first of 1200 rows ends inside row 1100",
       Truncated(BuildBmp(tall8), stride8 * 1100 + 300, 1024),
       {}},
      {"32-bit alpha ends two thirds in",
       CutPixels(WithAlphaFile([](int, int) { return 0xFFu; }), kW * 4 * 726),
       {"warning: the file ends inside its pixel data: template rows 0 to 362 are missing and "
        "come out as #000000 (black); in 8 pieces: basic_interface/chatwin0_bg.bmp, "
        "basic_interface/collection_bg.bmp, basic_interface/exchange_bg.bmp and 5 more"}},

      // Run-length data leaving pixels unset.
      {"RLE8 delta inside btn_back",
       BuildBmp(RunLength(false,
                          [](int y) {
                            // Row 785: 290 pixels, a delta over 5, 372 more.
                            if (y != 785) return FullRow(false);
                            return Bytes{255, 1, 35, 1, 0, 2, 5, 0, 255, 1, 117, 1, 0, 0};
                          })),
       {"warning: run-length data leaves pixels unset (by a delta) and they come out as #000000 "
        "(black); in 1 piece: btn_back.bmp"}},
      {"RLE8 early end of line on the bottom row",
       BuildBmp(RunLength(false,
                          [](int y) {
                            // Row 1088 ends after 100 pixels.
                            if (y != kH - 1) return FullRow(false);
                            return Bytes{100, 1, 0, 0};
                          })),
       {"warning: run-length data leaves pixels unset (by an early end of line) and they come "
        "out as #000000 (black); in 2 pieces: basic_interface/dialog_bg.bmp and "
        "basic_interface/dialog_mid.bmp"}},
      {"RLE4 early end of picture",
       BuildBmp(end_of_picture),
       {"warning: run-length data leaves pixels unset (by an early end of picture) and they "
        "come out as #000000 (black); in 184 pieces: btn_back.bmp, btn_back_a.bmp, "
        "btn_back_b.bmp and 181 more"}},
      {"RLE8 data ending early",
       BuildBmp(data_ends),
       {"warning: run-length data leaves pixels unset (by the data ending early) and they come "
        "out as #000000 (black); in 2 pieces: basic_interface/collection_bg.bmp and "
        "basic_interface/skillcollection.bmp"}},
      // Pixels past a row's end lie outside the picture: codes that put them
      // there are no warning, on rows through pieces (1000, whose pieces reach
      // its last column) and on rows in none (120), by runs and by literals.
      {"RLE8 run past the end of row 1000",
       BuildBmp(RunLength(false, PastTheEnd(false, 1000, {10, 1}))),
       {}},
      {"RLE8 literal past the end of row 120",
       BuildBmp(RunLength(false, PastTheEnd(false, 120, {0, 5, 1, 1, 1, 1, 1, 0}))),
       {}},
      {"RLE4 run past the end of row 1000",
       BuildBmp(RunLength(true, PastTheEnd(true, 1000, {10, 0x11}))),
       {}},
      {"RLE4 literal past the end of row 120",
       BuildBmp(RunLength(true, PastTheEnd(true, 120, {0, 3, 0x11, 0x10}))),
       {}},
      // ImageMagick's RLE8: every row coded one pixel past its end.
      {"RLE8 every row one pixel past its end",
       BuildBmp(RunLength(false, [](int) { return Bytes{255, 1, 255, 1, 158, 1, 0, 0}; })),
       {}},
      // The dropped pixels' indices are no pixels of the picture either.
      {"RLE8 indices past the table only past the end of row 1000",
       BuildBmp(RunLength(false, PastTheEnd(false, 1000, {10, 7}), 2)),
       {}},
      // Row 1000's codes lack their end of line, so each row above takes the
      // codes of the next; the top row is left unset, and only that is warned.
      {"RLE8 codes of row 1000 running on into the next row's",
       BuildBmp(RunLength(false,
                          [](int y) {
                            if (y != 1000) return FullRow(false);
                            return Bytes{255, 1, 255, 1, 157, 1};
                          })),
       {"warning: run-length data leaves pixels unset (by an early end of picture) and they "
        "come out as #000000 (black); in 2 pieces: basic_interface/collection_bg.bmp and "
        "basic_interface/skillcollection.bmp"}},
      // Row 785 ending after 500 pixels leaves unset only lv_up_on (476..518)
      // of its pieces; the columns after it lie in none.
      {"RLE8 early end of line inside lv_up_on",
       BuildBmp(RunLength(false, Row785(false, {255, 1, 245, 1, 0, 0}))),
       {"warning: run-length data leaves pixels unset (by an early end of line) and they come "
        "out as #000000 (black); in 1 piece: basic_interface/lv_up_on.bmp"}},
      {"RLE4 early end of line inside lv_up_on",
       BuildBmp(RunLength(true, Row785(true, {255, 0x11, 245, 0x11, 0, 0}))),
       {"warning: run-length data leaves pixels unset (by an early end of line) and they come "
        "out as #000000 (black); in 1 piece: basic_interface/lv_up_on.bmp"}},
      // A delta in btn_back, then an end of line at column 520, past every
      // piece of row 785: only the delta changes a piece.
      {"RLE8 delta in btn_back and an end of line outside every piece",
       BuildBmp(RunLength(false, Row785(false, {255, 1, 35, 1, 0, 2, 5, 0, 225, 1, 0, 0}))),
       {"warning: run-length data leaves pixels unset (by a delta) and they come out as #000000 "
        "(black); in 1 piece: btn_back.bmp"}},

      // Indices past the colour table.
      {"8-bit index past a 2-entry table",
       BuildBmp(Indexed(
           8, [](int x, int y) { return InBtnBack(x, y) ? 5u : 1u; }, 2)),
       {"warning: pixel indices past the colour table's 2 entries come out as #000000 (black); "
        "in 1 piece: btn_back.bmp"}},
      {"4-bit index past a 12-entry table",
       BuildBmp(Indexed(
           4, [](int x, int y) { return InBtnBack(x, y) ? 12u : 1u; }, 12)),
       {"warning: pixel indices past the colour table's 12 entries come out as #000000 "
        "(black); in 1 piece: btn_back.bmp"}},
      {"1-bit index past a 1-entry table",
       BuildBmp(Indexed(
           1, [](int x, int y) { return InBtnBack(x, y) ? 1u : 0u; }, 1)),
       {"warning: pixel indices past the colour table's 1 entry come out as #000000 (black); "
        "in 1 piece: btn_back.bmp"}},
      // On a piece's last column, which is no byte's last pixel: the pixel
      // after it lies in no piece.
      {"1-bit index past a 1-entry table on btn_back's last column",
       BuildBmp(Indexed(
           1, [](int x, int y) { return x == 323 && y == 785 ? 1u : 0u; }, 1)),
       {"warning: pixel indices past the colour table's 1 entry come out as #000000 (black); "
        "in 1 piece: btn_back.bmp"}},
      {"4-bit index past a 12-entry table on ico_curse's last column",
       BuildBmp(Indexed(
           4, [](int x, int y) { return x == 372 && y == 503 ? 12u : 1u; }, 12)),
       {"warning: pixel indices past the colour table's 12 entries come out as #000000 "
        "(black); in 1 piece: basic_interface/ico_curse.bmp"}},
      {"RLE4 index past a 4-entry table",
       BuildBmp(RunLength(
           true,
           [](int y) {
             // Row 785: 290 pixels of 1, 1 and 9, 375 of 1.
             if (y != 785) return FullRow(true);
             return Bytes{255, 0x11, 35, 0x11, 2, 0x19, 255, 0x11, 120, 0x11, 0, 0};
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
        "always 0; " +
        all198}},
      {"32-bit mask with holes",
       BuildBmp(BitFields(32, 0xFF000000, 0xF0F000, 0xFF, [](int, int) { return 0; })),
       {"warning: the green channel mask F0F000 has holes (its bits are not one run), so green "
        "comes out in uneven steps; " +
        all198}},
      {"16-bit overlapping masks",
       BuildBmp(BitFields(16, 0xF800, 0x0FE0, 0x001F, [](int, int) { return 0; })),
       {"warning: the red and green channel masks share bits 800, which count in both "
        "channels; " +
        all198}},

      // Alpha.
      {"transparent pixels in btn_back and btn_cancel",
       WithAlphaFile(
           [](int x, int y) { return InBtnBack(x, y) || (x == 300 && y == 890) ? 0x80u : 0xFFu; }),
       {"warning: the alpha channel (mask FF000000) has transparent pixels, and the cut keeps "
        "their colour and drops the alpha; in 2 pieces: btn_back.bmp and btn_cancel.bmp"}},

      // The pieces named: up to four all of them, else three and how many more.
      {"transparent pixels in 3 pieces",
       WithAlphaFile([](int x, int y) { return InFirstPieces(3, x, y) ? 0u : 0xFFu; }),
       {"warning: the alpha channel (mask FF000000) has transparent pixels, and the cut keeps "
        "their colour and drops the alpha; in 3 pieces: btn_back.bmp, btn_back_a.bmp and "
        "btn_back_b.bmp"}},
      {"transparent pixels in 4 pieces",
       WithAlphaFile([](int x, int y) { return InFirstPieces(4, x, y) ? 0u : 0xFFu; }),
       {"warning: the alpha channel (mask FF000000) has transparent pixels, and the cut keeps "
        "their colour and drops the alpha; in 4 pieces: btn_back.bmp, btn_back_a.bmp, "
        "btn_back_b.bmp and btn_buy.bmp"}},
      {"transparent pixels in 5 pieces",
       WithAlphaFile([](int x, int y) { return InFirstPieces(5, x, y) ? 0u : 0xFFu; }),
       {"warning: the alpha channel (mask FF000000) has transparent pixels, and the cut keeps "
        "their colour and drops the alpha; in 5 pieces: btn_back.bmp, btn_back_a.bmp, "
        "btn_back_b.bmp and 2 more"}},
  };
}

TEST(CheckWarnings, OneLinePerSilentLossNamingThePieces) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const CheckOutcome check = RunCheck(c.file);
    EXPECT_EQ(check.warnings, c.warnings) << check.out;
    EXPECT_EQ(check.code, c.warnings.empty() ? 0 : 2) << check.out;
    EXPECT_NE(check.out.find(std::string(test::kExpectedWholeCutVerdict) + "\n"), std::string::npos)
        << check.out;
  }
}

// Index 5 (past the table) in btn_back, and 1070 rows, so that the cut stops
// at dialog_bg (entry 120, 0, 1065, 600 x 24).
Bytes StoppingTemplate() {
  return BuildBmp(Indexed(
      8, [](int x, int y) { return InBtnBack(x, y) ? 5u : 1u; }, 2, 1070));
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

// The kind line, from the headers as the loader read them: also for a file
// the loader then refuses, before the line that says so.
TEST(CheckKind, NamesTheKindAlsoWhenLoadingFails) {
  struct KindCase {
    const char* name;
    Bytes file;
    std::string kind;
    std::string stop;  // the line after the kind's where loading fails
  };
  const std::string not_valid =
      "dravex would stop before the first piece, writing nothing: EInvalidGraphic: Bitmap image "
      "is not valid";
  BmpFields core = Indexed(8, Ones);
  core.header_size = kCoreHeaderSize;
  core.colour_table = Bytes(256 * 3, 0);
  BmpFields top_down = Indexed(4, Ones);
  top_down.height = -kH;
  BmpFields two_bit;
  two_bit.bit_count = 2;
  two_bit.colour_table = Bytes(16, 0);
  two_bit.pixels = Bytes(4, 0);
  BmpFields png;
  png.compression = kCompressionPng;
  png.pixels = Bytes(16, 0);
  BmpFields rle_top_down = RunLength(false);
  rle_top_down.height = -kH;
  BmpFields short_table;
  short_table.bit_count = 8;
  short_table.colour_table = Bytes(100, 0);
  BmpFields no_width;
  no_width.width = 0;
  BmpFields two_planes;
  two_planes.planes = 2;
  // A file that begins with a format's signature, padded past a BMP's
  // headers so that only the signature tells.
  const auto Signed = [](const std::string& signature) {
    Bytes file(signature.begin(), signature.end());
    if (file.size() > 2) file.resize(64, 0);
    return file;
  };
  const std::string save_as_bmp =
      ", not a BMP, PNG, PSD, KRA or ORA file: save it from your paint program as PNG or BMP";
  const KindCase cases[] = {
      {"24-bit", Bmp24(kW, kH, PositionColour), "24-bit", ""},
      {"1-bit", BuildBmp(Indexed(1, Ones)), "1-bit indexed, 2-entry colour table", ""},
      {"8-bit, 2 entries", BuildBmp(Indexed(8, Ones, 2)), "8-bit indexed, 2-entry colour table",
       ""},
      {"old header", BuildBmp(core), "8-bit indexed, 256-entry colour table, old 12-byte header",
       ""},
      {"top row first", BuildBmp(top_down),
       "4-bit indexed, 16-entry colour table, rows stored top row first", ""},
      {"RLE4", BuildBmp(RunLength(true, nullptr, 5)),
       "4-bit run-length compressed, 5-entry colour table", ""},
      {"16-bit", BuildBmp(Words(16, kCompressionRgb, [](int, int) { return 0; })), "16-bit (5-5-5)",
       ""},
      {"32-bit", BuildBmp(Words(32, kCompressionRgb, [](int, int) { return 0; })), "32-bit", ""},
      {"32-bit masks", BuildBmp(BitFields(32, 0xFF0000, 0xFF00, 0xFF, [](int, int) { return 0; })),
       "32-bit with channel masks red FF0000, green FF00, blue FF", ""},
      // Headers read, then refused.
      {"2 bits per pixel", BuildBmp(two_bit),
       "2 bits per pixel with compression 0, which dravex does not read", not_valid},
      {"embedded PNG", BuildBmp(png),
       "24 bits per pixel with compression 5, which dravex does not read", not_valid},
      {"RLE8 top row first", BuildBmp(rle_top_down),
       "8-bit run-length compressed, 256-entry colour table, rows stored top row first", not_valid},
      {"colour table cut short", BuildBmp(short_table), "8-bit indexed, 256-entry colour table",
       "dravex would stop before the first piece, writing nothing: EReadError: Stream read "
       "error"},
      {"width 0", BuildBmp(no_width), "24-bit", not_valid},
      // No headers to tell of.
      {"empty file", {}, "an empty file: save the template again from your paint program", ""},
      {"cut inside the file header",
       {'B', 'M', 0, 0},
       "unreadable",
       "dravex would stop before the first piece, writing nothing: EReadError: Stream read "
       "error"},
      {"not a BMP", Bytes(64, 'P'), "unreadable", not_valid},
      // Another format, named by its first bytes.
      {"JPEG", Signed("\xFF\xD8\xFF\xE0\0\x10JFIF"), "a JPEG picture" + save_as_bmp, not_valid},
      {"GIF 87a", Signed("GIF87a"), "a GIF picture" + save_as_bmp, not_valid},
      {"GIF 89a", Signed("GIF89a"), "a GIF picture" + save_as_bmp, not_valid},
      {"TIFF, Intel order", Signed(std::string("II*\0", 4)), "a TIFF picture" + save_as_bmp,
       not_valid},
      {"TIFF, Motorola order", Signed(std::string("MM\0*", 4)), "a TIFF picture" + save_as_bmp,
       not_valid},
      {"WebP", Signed(std::string("RIFF\x24\0\0\0WEBPVP8 ", 16)), "a WebP picture" + save_as_bmp,
       not_valid},
      {"a RIFF file of sound", Signed(std::string("RIFF\x24\0\0\0WAVEfmt ", 16)), "unreadable",
       not_valid},
      {"GIMP", Signed("gimp xcf v011"),
       "a GIMP file (XCF), which keeps no merged picture: export it as PNG (File > Export As)",
       not_valid},
      // A zip that no reader takes for a Krita or OpenRaster file.
      {"zip archive", Signed(std::string("PK\3\4\x14\0\0\0\0\0", 10)),
       "a zip archive, not a picture", not_valid},
      {"empty zip archive", Signed(std::string("PK\5\6\0\0\0\0", 8)),
       "a zip archive, not a picture", not_valid},
      {"a zip signature cut short", Signed(std::string("PK\3", 3)), "unreadable", not_valid},
      {"a JPEG signature cut short", Signed("\xFF\xD8"), "unreadable",
       "dravex would stop before the first piece, writing nothing: EReadError: Stream read "
       "error"},
      {"two planes", BuildBmp(two_planes), "unreadable", not_valid},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckOutcome check = RunCheck(c.file);
    std::istringstream lines(check.out);
    std::string first, kind, next;
    std::getline(lines, first);
    std::getline(lines, kind);
    std::getline(lines, next);
    EXPECT_EQ(kind, "kind: " + c.kind) << check.out;
    if (!c.stop.empty()) {
      EXPECT_EQ(next, c.stop) << check.out;
      EXPECT_EQ(check.code, 1);
    }
  }
}

// A Photoshop file's kind line, from the notes its reader leaves: as far as
// it got when loading fails, and the merged picture read when it does not.
TEST(CheckKind, PhotoshopFileAsFarAsItsReaderGot) {
  struct PsdCase {
    const char* name;
    std::optional<PsdHeader> header;
    std::optional<std::uint16_t> compression;
    std::optional<std::int32_t> layer_count;
    std::uint32_t colour_entries;
    bool loaded;
    const char* kind;
  };
  const PsdHeader rgb{1, 3, 1089, 667, 8, kPsdRgb};
  const PsdHeader psb{2, 3, 1089, 667, 8, kPsdRgb};
  const PsdHeader grey16{1, 1, 1089, 667, 16, kPsdGrayscale};
  const PsdHeader bitmap{1, 1, 1089, 667, 1, kPsdBitmap};
  const PsdHeader indexed{1, 1, 1089, 667, 8, kPsdIndexed};
  const PsdHeader cmyk{1, 4, 1089, 667, 8, kPsdCmyk};
  const PsdHeader version3{3, 3, 1089, 667, 8, kPsdRgb};
  const PsdCase cases[] = {
      {"RGB, PackBits, 14 layers", rgb, kPsdPackBits, 14, 0, true,
       "Photoshop (PSD), RGB, 8 bits a channel, PackBits, 14 layers: its merged picture is read"},
      {"14 layers and the merged transparency", rgb, kPsdPackBits, -14, 0, true,
       "Photoshop (PSD), RGB, 8 bits a channel, PackBits, 14 layers: its merged picture is read"},
      {"1 layer", rgb, kPsdRaw, 1, 0, true,
       "Photoshop (PSD), RGB, 8 bits a channel, raw, 1 layer: its merged picture is read"},
      {"a layer and the merged transparency", rgb, kPsdRaw, -1, 0, true,
       "Photoshop (PSD), RGB, 8 bits a channel, raw, 1 layer: its merged picture is read"},
      {"2 layers", rgb, kPsdRaw, 2, 0, true,
       "Photoshop (PSD), RGB, 8 bits a channel, raw, 2 layers: its merged picture is read"},
      {"a layer count of 0", rgb, kPsdZip, 0, 0, true,
       "Photoshop (PSD), RGB, 8 bits a channel, zip, no layers: its merged picture is read"},
      {"no layer section", rgb, kPsdZipPredicted, std::nullopt, 0, true,
       "Photoshop (PSD), RGB, 8 bits a channel, zip with prediction, no layers: its merged "
       "picture is read"},
      {"the most negative count", rgb, kPsdPackBits, -2147483647 - 1, 0, false,
       "Photoshop (PSD), RGB, 8 bits a channel, PackBits, 2147483648 layers"},
      {"PSB", psb, kPsdPackBits, 300, 0, true,
       "Photoshop (PSB), RGB, 8 bits a channel, PackBits, 300 layers: its merged picture is read"},
      {"Grayscale, 16 bits", grey16, kPsdRaw, std::nullopt, 0, true,
       "Photoshop (PSD), Grayscale, 16 bits a channel, raw, no layers: its merged picture is "
       "read"},
      {"Bitmap", bitmap, kPsdRaw, std::nullopt, 0, true,
       "Photoshop (PSD), Bitmap, 1 bit a channel, raw, no layers: its merged picture is read"},
      {"Indexed, 256 entries", indexed, kPsdPackBits, 1, 256, true,
       "Photoshop (PSD), Indexed, 8 bits a channel, 256-entry colour table, PackBits, 1 layer: "
       "its merged picture is read"},
      {"Indexed, 17 entries", indexed, kPsdPackBits, 1, 17, true,
       "Photoshop (PSD), Indexed, 8 bits a channel, 17-entry colour table, PackBits, 1 layer: "
       "its merged picture is read"},
      {"Indexed, its table not yet read", indexed, std::nullopt, std::nullopt, 0, false,
       "Photoshop (PSD), Indexed, 8 bits a channel"},
      // Refused: what was read before the reader stopped.
      {"CMYK, refused at its header", cmyk, std::nullopt, std::nullopt, 0, false,
       "Photoshop (PSD), CMYK, 8 bits a channel"},
      {"stopped after the layer section", rgb, std::nullopt, 3, 0, false,
       "Photoshop (PSD), RGB, 8 bits a channel, 3 layers"},
      {"stopped in the image data", rgb, kPsdPackBits, 3, 0, false,
       "Photoshop (PSD), RGB, 8 bits a channel, PackBits, 3 layers"},
      {"a compression the format does not have", rgb, 7, 3, 0, false,
       "Photoshop (PSD), RGB, 8 bits a channel, compression 7, 3 layers"},
      {"a version the format does not have", version3, std::nullopt, std::nullopt, 0, false,
       "Photoshop (version 3), RGB, 8 bits a channel"},
      {"its header not read", std::nullopt, std::nullopt, std::nullopt, 0, false, "Photoshop"},
  };
  for (const PsdCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadNotes notes;
    notes.psd.emplace();
    notes.psd->header = c.header;
    notes.psd->compression = c.compression;
    notes.psd->layer_count = c.layer_count;
    notes.colour_entries = c.colour_entries;
    EXPECT_EQ(kit::TemplateKind("a.psd", notes, c.loaded), c.kind);
  }
}

// A Krita or OpenRaster archive is named, then its merged picture as a PNG
// file's kind line names it, as far as its reader got.
TEST(CheckKind, LayeredArchiveNamesItsMergedPicture) {
  struct ArchiveCase {
    const char* name;
    ArchiveKind kind;
    std::optional<PngHeader> png;
    bool png_notes;
    const char* text;
  };
  PngHeader rgba;
  rgba.width = 667;
  rgba.height = 1089;
  rgba.bit_depth = 8;
  rgba.colour_type = kPngRgba;
  PngHeader grey16 = rgba;
  grey16.bit_depth = 16;
  grey16.colour_type = kPngGrey;
  grey16.interlace = 1;
  const ArchiveCase cases[] = {
      {"Krita, RGBA", ArchiveKind::kKrita, rgba, true,
       "Krita (KRA), its merged picture: PNG, RGBA, 8 bits a sample"},
      {"OpenRaster, grey, interlaced", ArchiveKind::kOpenRaster, grey16, true,
       "OpenRaster (ORA), its merged picture: PNG, greyscale, 16 bits a sample, interlaced"},
      {"its PNG's header not read", ArchiveKind::kKrita, std::nullopt, true,
       "Krita (KRA), its merged picture: PNG"},
      {"no merged picture reached", ArchiveKind::kOpenRaster, std::nullopt, false,
       "OpenRaster (ORA)"},
  };
  for (const ArchiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadNotes notes;
    notes.archive.emplace();
    notes.archive->kind = c.kind;
    if (c.png_notes) {
      notes.png.emplace();
      notes.png->header = c.png;
    }
    EXPECT_EQ(kit::TemplateKind("a.kra", notes, true), c.text);
  }
}

// The readers' faults as the failure line appends them: the file's own
// reader first, then its merged PNG's.
TEST(CheckKind, ReaderFaultsJoinedInTheirOrder) {
  const std::string merged =
      "saved without its merged picture: turn on Maximize PSD and PSB File Compatibility "
      "(Preferences > File Handling) and save again";
  LoadNotes psd;
  psd.psd.emplace();
  psd.psd->fault = merged;
  LoadNotes archive_and_png;
  archive_and_png.archive.emplace();
  archive_and_png.archive->fault = "mergedimage.png is encrypted";
  archive_and_png.png.emplace();
  archive_and_png.png->fault = "the IDAT chunk's CRC is wrong";
  LoadNotes png_only = archive_and_png;
  png_only.archive->fault.clear();
  LoadNotes none;
  none.psd.emplace();
  EXPECT_EQ(kit::ReaderFaults(psd), "; " + merged);
  EXPECT_EQ(kit::ReaderFaults(archive_and_png),
            "; mergedimage.png is encrypted; the IDAT chunk's CRC is wrong");
  EXPECT_EQ(kit::ReaderFaults(png_only), "; the IDAT chunk's CRC is wrong");
  EXPECT_EQ(kit::ReaderFaults(none), "");
}

// A Photoshop file's merged transparency, warned of as a PNG's alpha is,
// naming the pieces; pixels outside every piece say nothing.
TEST(CheckWarnings, PhotoshopTransparencyNamesThePieces) {
  struct AlphaCase {
    const char* name;
    std::vector<std::pair<int, int>> transparent;
    std::vector<std::string> warnings;
  };
  const AlphaCase cases[] = {
      {"in btn_back and btn_cancel",
       {{290, 785}, {300, 890}},
       {"warning: the merged picture's transparency has transparent pixels, and the cut keeps "
        "their colour (Photoshop stores them matted with white) and drops the transparency; in "
        "2 pieces: btn_back.bmp and btn_cancel.bmp"}},
      {"outside every piece", {{640, 100}}, {}},
      {"none", {}, {}},
  };
  for (const AlphaCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadNotes notes;
    notes.psd.emplace();
    notes.psd->transparency = true;
    notes.Begin(kW, kH);
    for (const auto& [x, y] : c.transparent) notes.not_opaque.Mark(x, y);
    EXPECT_EQ(kit::TemplateWarnings(notes, kW, kH), c.warnings);
  }
}

// A Photoshop file of the template's size: grey 128 planes, so that the
// pieces come out whole; `alpha` 255 but at btn_back's pixel when it has one.
Bytes TemplatePsd(PsdHeader header, std::int16_t layers, std::vector<PsdResource> resources = {},
                  std::uint16_t compression = kPsdPackBits) {
  PsdFile file;
  header.height = kH;
  header.width = kW;
  file.header = header;
  file.resources = std::move(resources);
  file.layer_count = layers;
  file.compression = compression;
  const std::size_t row = (std::size_t{kW} * header.depth + 7) / 8;
  for (std::uint16_t c = 0; c < header.channels; ++c) {
    Bytes plane(row * kH, header.depth == 1 ? 0 : 128);
    if (c == 3) {
      std::fill(plane.begin(), plane.end(), 255);
      plane[785 * row + 290] = 0;  // in btn_back
    }
    file.planes.push_back(std::move(plane));
  }
  return BuildPsd(file);
}

// check on paint programs' own files, as their readers read them: the kind
// line, then the size line when the merged picture is read, else the line
// that says why it would not be cut; and the lines only such a file gets.
TEST(CheckKind, PaintProgramFilesAsTheirReadersReadThem) {
  struct FileCase {
    const char* name;
    Bytes file;
    std::string kind;
    std::string next;                 // the line after the kind's
    std::vector<std::string> others;  // the warnings and notes, in order
  };
  const std::string size = "size: 667 x 1089 pixels";
  const std::string not_valid =
      "dravex would stop before the first piece, writing nothing: EInvalidGraphic: Bitmap image "
      "is not valid; ";
  const Bytes png = Rgb8Png(kW, kH, [](int, int) { return Rgb{128, 128, 128}; });
  // A zip of these entries, each stored, named and holding the text given.
  const auto Zip = [](const std::vector<std::pair<std::string, Bytes>>& entries) {
    ZipSpec spec;
    for (const auto& [name, content] : entries) spec.members.push_back(Member(name, content));
    return BuildZip(spec).file;
  };
  const auto Text = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
  const FileCase cases[] = {
      {"RGB, PackBits, 14 layers",
       TemplatePsd({1, 3, 0, 0, 8, kPsdRgb}, 14),
       "kind: Photoshop (PSD), RGB, 8 bits a channel, PackBits, 14 layers: its merged picture "
       "is read",
       size,
       {}},
      {"PSB, raw, no layers",
       TemplatePsd({2, 3, 0, 0, 8, kPsdRgb}, 0, {}, kPsdRaw),
       "kind: Photoshop (PSB), RGB, 8 bits a channel, raw, no layers: its merged picture is read",
       size,
       {}},
      {"merged transparency",
       TemplatePsd({1, 4, 0, 0, 8, kPsdRgb}, -2),
       "kind: Photoshop (PSD), RGB, 8 bits a channel, PackBits, 2 layers: its merged picture is "
       "read",
       size,
       {"warning: the merged picture's transparency has transparent pixels, and the cut keeps "
        "their colour (Photoshop stores them matted with white) and drops the transparency; in "
        "1 piece: btn_back.bmp"}},
      // A further channel with a positive count is no transparency.
      {"a saved selection",
       TemplatePsd({1, 4, 0, 0, 8, kPsdRgb}, 2),
       "kind: Photoshop (PSD), RGB, 8 bits a channel, PackBits, 2 layers: its merged picture is "
       "read",
       size,
       {}},
      {"Duotone",
       TemplatePsd({1, 1, 0, 0, 8, kPsdDuotone}, 1),
       "kind: Photoshop (PSD), Duotone, 8 bits a channel, PackBits, 1 layer: its merged picture "
       "is read",
       size,
       {"note: a Duotone picture is read as its grey channel: the pieces are grey"}},
      {"Grayscale, 16 bits",
       TemplatePsd({1, 1, 0, 0, 16, kPsdGrayscale}, 1, {}, kPsdZip),
       "kind: Photoshop (PSD), Grayscale, 16 bits a channel, zip, 1 layer: its merged picture is "
       "read",
       size,
       {}},
      {"saved without its merged picture",
       TemplatePsd({1, 3, 0, 0, 8, kPsdRgb}, 3, {{1057, VersionInfo(false), ""}}),
       "kind: Photoshop (PSD), RGB, 8 bits a channel",
       not_valid +
           "saved without its merged picture: turn on Maximize PSD and PSB File Compatibility "
           "(Preferences > File Handling) and save again",
       {}},
      {"CMYK",
       TemplatePsd({1, 4, 0, 0, 8, kPsdCmyk}, 1),
       "kind: Photoshop (PSD), CMYK, 8 bits a channel",
       not_valid +
           "it is in CMYK mode, which dravex does not read: choose Image > Mode > RGB Color and "
           "save again",
       {}},
      {"32 bits a channel",
       TemplatePsd({1, 3, 0, 0, 32, kPsdRgb}, 1),
       "kind: Photoshop (PSD), RGB, 32 bits a channel",
       not_valid + "it has 32 bits a channel, which dravex does not read: choose Image > Mode > 8 "
                   "Bits/Channel and save again",
       {}},
      {"Krita",
       BuildZip(LayeredArchive("application/x-krita", png, 8)).file,
       "kind: Krita (KRA), its merged picture: PNG, RGB, 8 bits a sample",
       size,
       {}},
      {"OpenRaster",
       BuildZip(LayeredArchive("image/openraster", png, 0)).file,
       "kind: OpenRaster (ORA), its merged picture: PNG, RGB, 8 bits a sample",
       size,
       {}},
      {"Krita without its merged picture",
       Zip({{"mimetype", Text("application/x-krita")}, {"maindoc.xml", Text("<DOC/>")}}),
       "kind: Krita (KRA)",
       not_valid + "holds no merged picture: save it again from Krita, or export a PNG",
       {}},
      {"a zip of something else",
       Zip({{"mimetype", Text("text/plain")}, {"mergedimage.png", png}}),
       "kind: a zip archive, not a picture",
       "dravex would stop before the first piece, writing nothing: EInvalidGraphic: Bitmap image "
       "is not valid",
       {}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckOutcome check = RunCheck(c.file);
    std::istringstream lines(check.out);
    std::string first, kind, next;
    std::getline(lines, first);
    std::getline(lines, kind);
    std::getline(lines, next);
    EXPECT_EQ(kind, c.kind) << check.out;
    EXPECT_EQ(next, c.next) << check.out;
    std::vector<std::string> others;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("warning: ", 0) == 0 || line.rfind("note: ", 0) == 0) others.push_back(line);
    }
    EXPECT_EQ(others, c.others) << check.out;
  }
}

// No file to read: a folder of the template's name, or nothing at all.
TEST(CheckKind, NoFileToReadIsNamed) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.bmp");
  struct Case {
    std::string name, kind;
  };
  const Case cases[] = {
      {"folder.bmp", "a folder, not a file: give the template's picture file itself"},
      {"none.bmp", "unreadable"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(kit::Check(dir / c.name, {}, out, out), 1);
    EXPECT_EQ(out.str(), "template: " + (dir / c.name) + "\nkind: " + c.kind +
                             "\ndravex would stop before the first piece, writing nothing: "
                             "EFOpenError: Cannot open file " +
                             (dir / c.name) + "\n");
  }
}

// check reads the template once, through the loader, so that what it says
// of the file and what a cut makes of it come from the same bytes. The
// system reports each opening of the file; a close comes between any two,
// so two openings are never merged into one report.
TEST(CheckKind, OpensTheTemplateOnce) {
#ifndef __linux__
  GTEST_SKIP() << "counting a file's openings needs inotify (Linux)";
#else
  BmpFields two_bit;
  two_bit.bit_count = 2;
  two_bit.colour_table = Bytes(16, 0);
  two_bit.pixels = Bytes(4, 0);
  const std::pair<const char*, Bytes> files[] = {
      {"complete", BuildBmp(Indexed(8, Ones))},
      {"a kind dravex does not read", BuildBmp(two_bit)},
      {"empty", {}},
  };
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    TempDir dir;
    WriteFile(dir / "t.bmp", file);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) GTEST_SKIP() << "inotify unavailable: " << std::strerror(errno);
    if (inotify_add_watch(watch, (dir / "t.bmp").c_str(), IN_OPEN | IN_CLOSE) < 0) {
      const int error = errno;
      close(watch);
      GTEST_SKIP() << "inotify cannot watch the file: " << std::strerror(error);
    }
    std::ostringstream out;
    kit::Check(dir / "t.bmp", {}, out, out);
    int openings = 0, closings = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        openings += (event->mask & IN_OPEN) != 0;
        closings += (event->mask & IN_CLOSE) != 0;
        p += sizeof(inotify_event) + event->len;
      }
    }
    close(watch);
    EXPECT_EQ(openings, 1) << out.str();
    EXPECT_EQ(closings, 1) << out.str();
  }
#endif
}

struct Probe {
  int x, y;
  Colour want;
};
const Colour kGreen{0, 200, 0}, kYellow{255, 200, 0}, kRed{255, 0, 0}, kGrey{128, 128, 128},
    kGround{48, 48, 48};

TBitmap CheckMapOf(const Bytes& file, int want_code) {
  TempDir dir;
  const std::string map = dir / "map.bmp";
  EXPECT_EQ(RunCheck(file, map).code, want_code);
  TBitmap picture;
  picture.LoadFromFile(map);
  return picture;
}

void ExpectPixels(const TBitmap& picture, const std::vector<Probe>& probes) {
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(PixelAt(picture, p.x, p.y), p.want);
  }
}

// The map: outlines in the colour of what was found, the template's own
// pixels inside them, the legend in a band below.
TEST(CheckMap, OutlineColoursAtKnownPieces) {
  const TBitmap picture = CheckMapOf(StoppingTemplate(), 1);
  ASSERT_EQ(picture.Width(), 667);
  ASSERT_EQ(picture.Height(), 1070 + 48);
  ExpectPixels(picture, {
                            {282, 779, kYellow},    // btn_back's corners: warned
                            {323, 798, kYellow},    //
                            {326, 779, kGreen},     // btn_back_a's: clean
                            {367, 798, kGreen},     //
                            {285, 782, kGrey},      // inside btn_back: the template's pixel
                            {290, 785, {0, 0, 0}},  // the index past the table, black as cut
                            {0, 1065, kRed},        // dialog_bg, the stop
                            {599, 1069, kRed},      //
                            {300, 1069, kGrey},     // its bottom edge lies past the picture
                            {101, 1068, kGrey},     // dialog_btn0 inside it, past the edge too
                            {347, 517, kGreen},     // grp_leader, after the stop but inside
                            {361, 531, kGreen},     // the picture: outlined all the same
                            {640, 100, kGrey},      // outside every piece
                            {300, 1070, kGround},   // the legend's band
                            {4, 1074, kGreen},      // the legend's three swatches
                            {4, 1088, kYellow},     //
                            {4, 1102, kRed},        //
                        });
}

// A warned or stopping piece stands out: outlined three pixels wide inside
// its rectangle, hatched inside that on the diagonals where x + y is a
// multiple of 4, and filled whole when under seven pixels across. A clean
// piece beside it keeps its one-pixel outline and no hatch; so do the swatches
// of the legend.
TEST(CheckMap, WarnedAndStoppingPiecesStandOut) {
  // Indices past the table in btn_back (282, 779, 42 x 20) and in the thin
  // scroll1bar_left (388, 560, 4 x 13).
  const auto warned = [](int x, int y) {
    return InBtnBack(x, y) || (x == 389 && y == 565) ? 5u : 1u;
  };
  const TBitmap picture = CheckMapOf(BuildBmp(Indexed(8, warned, 2)), 2);
  ASSERT_EQ(picture.Height(), kH + 48);
  std::vector<Probe> probes = {
      {282, 779, kYellow},    // btn_back's three rings, from its corner inwards
      {283, 780, kYellow},    //
      {284, 781, kYellow},    //
      {285, 782, kGrey},      // the first pixel inside them, off the hatch (1067)
      {323, 790, kYellow},    // the right edge's three rings
      {322, 790, kYellow},    //
      {321, 790, kYellow},    //
      {320, 790, kGrey},      // (1110)
      {286, 790, kYellow},    // the hatch: 1076, 1080, 1084
      {290, 790, kYellow},    //
      {300, 784, kYellow},    //
      {287, 790, kGrey},      // between its lines: 1077, 1078, 1079
      {288, 790, kGrey},      //
      {289, 790, kGrey},      //
      {290, 785, {0, 0, 0}},  // the index past the table, off the hatch (1075)
      {326, 779, kGreen},     // btn_back_a beside it, clean: one pixel wide
      {327, 780, kGrey},      //
      {367, 790, kGreen},     //
      {366, 790, kGrey},      //
      {330, 790, kGrey},      // and no hatch (1120)
      {392, 560, kGreen},     // scroll1bar_mid beside the thin piece: clean
      {393, 565, kGrey},      //
      {5, 1094, kGround},     // the legend's clean swatch (4, 1093): one pixel wide
      {6, 1109, kYellow},     // the warned one (4, 1107): its third ring
      {6, 1112, kYellow},     //
      {7, 1113, kYellow},     // and its hatch (1120)
      {8, 1113, kGround},     //
      {6, 1123, kRed},        // the stopping one (4, 1121) likewise
      {7, 1125, kRed},        // (1132)
      {8, 1125, kGround},     //
  };
  // scroll1bar_left, under seven pixels across: filled whole.
  for (int y = 560; y < 560 + 13; ++y) {
    for (int x = 388; x < 388 + 4; ++x) probes.push_back({x, y, kYellow});
  }
  ExpectPixels(picture, probes);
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

// Whether the legend line whose swatch's top is at `y` reads `text`: its
// glyphs drawn at twice the font's size from x 24, white on the band.
bool LegendLineReads(const TBitmap& map, int y, const std::string& text) {
  for (std::size_t c = 0; c < text.size(); ++c) {
    const kit::Glyph* glyph = kit::GlyphOf(text[c]);
    for (int gy = 0; gy < kit::kGlyphHeight; ++gy) {
      for (int gx = 0; gx < kit::kCellWidth; ++gx) {
        const bool set =
            glyph != nullptr && gx < kit::kGlyphWidth && kit::GlyphPixel(*glyph, gx, gy);
        const int x = 24 + static_cast<int>(c) * kit::kCellWidth * 2 + gx * 2;
        if (PixelAt(map, x, y + gy * 2) != (set ? Colour{255, 255, 255} : Colour{48, 48, 48})) {
          return false;
        }
      }
    }
  }
  return true;
}

// Each command's legend names its own findings: check's three states, pack's
// problems (it has no stop, so no third line).
TEST(CheckMap, TheLegendNamesTheCommandsOwnFindings) {
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  picture.SetWidth(kW);
  picture.SetHeight(kH);
  const std::vector<kit::PieceFinding> states(SkinLayout.size());
  const TBitmap check = kit::RenderCheckMap(picture, states, kit::kCheckLegend);
  const TBitmap pack = kit::RenderCheckMap(picture, states, kit::kPackLegend);
  const int top = kH + 4;
  EXPECT_TRUE(LegendLineReads(check, top, "no problem"));
  EXPECT_TRUE(LegendLineReads(check, top + 14, "warning"));
  EXPECT_TRUE(LegendLineReads(check, top + 28, "dravex stops here"));
  EXPECT_EQ(PixelAt(check, 4, top + 28), (Colour{255, 0, 0}));
  EXPECT_TRUE(LegendLineReads(pack, top, "no problem"));
  EXPECT_TRUE(LegendLineReads(pack, top + 14, "problem"));
  EXPECT_FALSE(LegendLineReads(pack, top + 14, "warning"));
  // Nothing on the third line: neither swatch nor text.
  for (int x = 0; x < 164; ++x) EXPECT_EQ(PixelAt(pack, x, top + 28), (Colour{48, 48, 48})) << x;
}

}  // namespace
}  // namespace dravex::test
