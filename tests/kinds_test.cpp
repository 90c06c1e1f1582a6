// Templates of every kind other than plain 24 bits: what loading and the
// conversion make of them, and which kinds are refused.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bitmap/bitmap.h"
#include "bitmap/packed_pixels.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

// ------------------------------------------------------------ fixtures

// The loaded and converted picture, or the error ("KIND: message").
struct Outcome {
  std::string error;
  TBitmap image;
};

Outcome Load(const Bytes& file) {
  Outcome outcome;
  try {
    TMemoryStream stream(file.data(), file.size());
    outcome.image.LoadFromStream(stream);
    outcome.image.SetPixelFormat(TPixelFormat::pf24bit);
  } catch (const Exception& error) {
    outcome.error = ErrorText(error);
  }
  return outcome;
}

// Every pixel of a successfully loaded picture against the expected colours.
void ExpectPicture(const Bytes& file, int width, int height, const PixelFn& expected) {
  const Outcome got = Load(file);
  ASSERT_EQ(got.error, "");
  test::ExpectPicture(got.image, width, height, expected);
}

void ExpectSamePicture(const Bytes& a, const Bytes& b) {
  const Outcome first = Load(a), second = Load(b);
  ASSERT_EQ(first.error, "");
  ASSERT_EQ(second.error, "");
  ASSERT_EQ(first.image.Width(), second.image.Width());
  ASSERT_EQ(first.image.Height(), second.image.Height());
  for (int y = 0; y < first.image.Height(); ++y) {
    for (int x = 0; x < first.image.Width(); ++x) {
      ASSERT_EQ(PixelAt(first.image, x, y), PixelAt(second.image, x, y)) << x << "," << y;
    }
  }
}

const std::string kNotValid = "EInvalidGraphic: Bitmap image is not valid";
const std::string kReadError = "EReadError: Stream read error";

// A colour table: 4-byte entries (the fourth byte set, to show it is
// ignored), or 3-byte entries behind a core header.
Bytes Table(const std::vector<Rgb>& colours, int entry_size = 4) {
  return ColourTable(colours, entry_size, 0xA5);
}

// Colours that tell their index.
Rgb IndexColour(int i) {
  return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
          static_cast<std::uint8_t>(i * 7)};
}
std::vector<Rgb> IndexColours(int count) {
  std::vector<Rgb> colours;
  for (int i = 0; i < count; ++i) colours.push_back(IndexColour(i));
  return colours;
}

// ------------------------------------------------------------ packed rows

// Rows of 1, 2, 4 and 8 bits a pixel, the leftmost pixel in the high bits:
// read pixel by pixel, and written back into a clean row byte for byte.
TEST(PackedPixels, LeftmostPixelLiesInTheHighBits) {
  struct Case {
    unsigned bits;
    Bytes row;
    std::vector<unsigned> pixels;
  };
  const Case cases[] = {
      {1, {0xA0, 0x01}, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {2, {0x1B, 0xC0}, {0, 1, 2, 3, 3, 0, 0, 0}},
      {4, {0x12, 0xF0}, {1, 2, 15, 0}},
      {8, {0x12, 0xF0}, {0x12, 0xF0}},
  };
  for (const Case& c : cases) {
    Bytes written(c.row.size(), 0);
    for (std::size_t at = 0; at < c.pixels.size(); ++at) {
      EXPECT_EQ(PackedValue(c.row.data(), at, c.bits), c.pixels[at]) << c.bits << " bits, " << at;
      PutPackedValue(written.data(), at, c.bits, c.pixels[at]);
    }
    EXPECT_EQ(written, c.row) << c.bits << " bits";
  }
  const Bytes four = {0x12, 0xF0};
  EXPECT_EQ(PackedValue<4>(four.data(), 0), 1u);
  EXPECT_EQ(PackedValue<4>(four.data(), 2), 15u);
  // A pixel written over keeps its neighbours.
  Bytes ones = {0xFF};
  PutPackedValue(ones.data(), 1, 2, 0);
  EXPECT_EQ(ones, Bytes{0xCF});
  // The test rows: the pixels' bytes clean, only the bytes behind them `pad`.
  EXPECT_EQ(IndexRows(
                3, 1, 4, [](int x, int) { return x + 1u; }, false, 0xEE),
            (Bytes{0x12, 0x30, 0xEE, 0xEE}));
}

// ------------------------------------------------------------ indexed

TEST(IndexedKinds, OneBitBlackAndWhite) {
  BmpFields f;
  f.width = 10;
  f.height = 2;
  f.bit_count = 1;
  f.colour_table = Table({{0, 0, 0}, {255, 255, 255}});
  // 0x80: the leftmost pixel white, the next seven black; the rest of the
  // stored row is padding.
  f.pixels = {0x80, 0x40, 0xFF, 0xFF, 0x00, 0xC0, 0xFF, 0xFF};
  ExpectPicture(BuildBmp(f), 10, 2, [](int x, int y) {
    const bool white = y == 1 ? (x == 0 || x == 9) : (x == 8 || x == 9);
    return white ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
  });
}

TEST(IndexedKinds, FourBitThirteenWideIgnoresTheRowsTail) {
  BmpFields f;
  f.width = 13;
  f.height = 3;
  f.bit_count = 4;
  f.colour_table = Table(IndexColours(16));
  auto index = [](int x, int y) { return (x + 3 * y) % 16; };
  // Each stored row is 8 bytes: the low four bits of the seventh byte and
  // the eighth byte carry no pixel, so fill them with 0xF.
  f.pixels = IndexRows(13, 3, 4, index, false, 0xFF);
  for (std::size_t row = 0; row < 3; ++row) f.pixels[row * 8 + 6] |= 0x0F;
  ASSERT_EQ(f.pixels.size(), 24u);
  ExpectPicture(BuildBmp(f), 13, 3, [&](int x, int y) { return IndexColour(index(x, y)); });
}

TEST(IndexedKinds, TopDownEightBit) {
  BmpFields f;
  f.width = 5;
  f.height = -4;
  f.bit_count = 8;
  f.colour_table = Table(IndexColours(256));
  auto index = [](int x, int y) { return x * 40 + y; };
  f.pixels = IndexRows(5, 4, 8, index, true);
  ExpectPicture(BuildBmp(f), 5, 4, [&](int x, int y) { return IndexColour(index(x, y)); });
}

// The pixel data begins behind the last entry read, wherever bfOffBits
// points.
TEST(IndexedKinds, ShortTableMovesThePixelData) {
  auto index = [](int x, int y) { return (x + y * 4) % 16; };
  BmpFields f;
  f.width = 4;
  f.height = 4;
  f.bit_count = 8;
  f.clr_used = 16;
  f.colour_table = Table(IndexColours(16));  // 64 bytes
  f.pixels = IndexRows(4, 4, 8, index);
  ExpectPicture(BuildBmp(f), 4, 4, [&](int x, int y) { return IndexColour(index(x, y)); });

  // All 256 entries stored and bfOffBits behind them: still read from the
  // 17th entry on, so table bytes become pixels (and, as indices past the
  // 16 entries read, black ones).
  f.colour_table = Table(IndexColours(256));
  f.off_bits = 14 + 40 + 1024;
  const Bytes shifted = BuildBmp(f);
  ExpectPicture(shifted, 4, 4, [&](int x, int y) {
    // Bottom row first: stored pixel i of the picture is table byte 64 + i.
    const std::size_t i = static_cast<std::size_t>((3 - y) * 4 + x);
    const std::uint8_t byte = shifted[14 + 40 + 64 + i];
    return byte < 16 ? IndexColour(byte) : Rgb{0, 0, 0};
  });
}

TEST(IndexedKinds, IndexWithoutAnEntryIsBlack) {
  BmpFields f;
  f.width = 3;
  f.height = 1;
  f.bit_count = 8;
  f.clr_used = 2;
  f.colour_table = Table({{10, 20, 30}, {40, 50, 60}});
  f.pixels = {1, 200, 0, 0};
  ExpectPicture(BuildBmp(f), 3, 1, [](int x, int) {
    return x == 0 ? Rgb{40, 50, 60} : x == 1 ? Rgb{0, 0, 0} : Rgb{10, 20, 30};
  });
}

// A full-size template is read a block of rows at a time. Cut short inside
// a later block, the rows the file does not hold come from zero bytes (index
// 0), never from what an earlier block held.
TEST(IndexedKinds, FileCutInsideALaterBlockGivesIndexZeroRows) {
  BmpFields f;
  f.width = 667;
  f.height = 1089;
  f.bit_count = 8;
  f.clr_used = 2;
  f.colour_table = Table({{10, 20, 30}, {200, 100, 50}});
  // Every pixel index 1; the file ends half-way into stored row 300 (the
  // picture's row 788), past the fourth block of 64 KiB.
  f.pixels = Bytes(668 * 300 + 333, 1);
  ExpectPicture(BuildBmp(f), 667, 1089, [](int x, int y) {
    const bool stored = y > 788 || (y == 788 && x < 333);
    return stored ? Rgb{200, 100, 50} : Rgb{10, 20, 30};
  });
}

// A row wider than a block is read in parts: every part lands at its own
// columns, and a file that ends inside the row leaves zero bytes behind it.
TEST(IndexedKinds, RowsWiderThanABlock) {
  struct Case {
    std::uint16_t bits;
    int width;
  };
  // At 1 bit 600000 pixels are 75000 bytes a row; at 4 bits 150000.
  for (const Case c : {Case{1, 600000}, Case{4, 150001}, Case{8, 70001}}) {
    SCOPED_TRACE(c.bits);
    BmpFields f;
    f.width = c.width;
    f.height = 2;
    f.bit_count = c.bits;
    f.colour_table = Table(IndexColours(1 << c.bits));
    const int entries = 1 << c.bits;
    auto index = [&](int x, int y) { return (x / 7 + y) % entries; };
    f.pixels = IndexRows(c.width, 2, c.bits, index);
    ExpectPicture(BuildBmp(f), c.width, 2, [&](int x, int y) { return IndexColour(index(x, y)); });
    // Cut in the middle of the bottom row, which is stored first.
    const std::size_t half = f.pixels.size() / 4;
    f.pixels.resize(half);
    ExpectPicture(BuildBmp(f), c.width, 2, [&](int x, int y) {
      const bool stored = y == 1 && static_cast<std::size_t>(x) * c.bits / 8 < half;
      return stored ? IndexColour(index(x, y)) : IndexColour(0);
    });
  }
}

TEST(IndexedKinds, LongTablesAreReadWhole) {
  struct Case {
    const char* name;
    std::uint16_t bits;
    std::uint32_t entries;
  };
  for (const Case c : {Case{"256 at 1 bit", 1, 256}, Case{"300 at 8 bits", 8, 300},
                       Case{"1000 at 4 bits", 4, 1000}}) {
    SCOPED_TRACE(c.name);
    BmpFields f;
    f.width = 8;
    f.height = 2;
    f.bit_count = c.bits;
    f.clr_used = c.entries;
    f.colour_table = Table(IndexColours(256));
    f.colour_table.resize(c.entries * 4, 0x99);  // the entries past 256 are read past
    const int top = 1 << std::min<int>(c.bits, 8);
    auto index = [&](int x, int y) { return (x * 3 + y) % top; };
    f.pixels = IndexRows(8, 2, c.bits, index);
    ExpectPicture(BuildBmp(f), 8, 2, [&](int x, int y) { return IndexColour(index(x, y)); });
    // The file must hold every entry it declares.
    f.colour_table.resize(c.entries * 4 - 1);
    f.pixels.clear();
    EXPECT_EQ(Load(BuildBmp(f)).error, kReadError);
  }
}

// ------------------------------------------------------------ 16 and 32 bits

TEST(PlainKinds, SixteenBitFiveFiveFive) {
  BmpFields f;
  f.width = 4;
  f.height = 1;
  f.bit_count = 16;
  // Red at the top of its range; the same with bit 15; a mid green; blue 1.
  f.pixels = WordRows(4, 1, 2, [](int x, int) -> std::uint32_t {
    const std::uint32_t words[] = {0x7C00, 0xFC00, 16u << 5, 1};
    return words[x];
  });
  ExpectPicture(BuildBmp(f), 4, 1, [](int x, int) {
    const Rgb colours[] = {{255, 0, 0}, {255, 0, 0}, {0, 132, 0}, {0, 0, 8}};
    return colours[x];
  });
}

// Rows wider than a block of 64 KiB at 16, 24 and 32 bits, whole and cut
// short inside the bottom row (stored first).
TEST(PlainKinds, RowsWiderThanABlock) {
  // 16 bits: each channel at 0 or the top of its range, so 0 or 255.
  auto word16 = [](int x, int y) -> std::uint32_t {
    return (x % 2 ? 0x7C00u : 0) | (x % 3 ? 0x03E0u : 0) | (y == 0 ? 0x001Fu : 0);
  };
  auto colour16 = [](int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x % 2 ? 255 : 0),
               static_cast<std::uint8_t>(x % 3 ? 255 : 0),
               static_cast<std::uint8_t>(y == 0 ? 255 : 0)};
  };
  // 32 bits: 0x00RRGGBB.
  auto word32 = [](int x, int y) -> std::uint32_t {
    const Rgb c = PositionColour(x, y);
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  };
  struct Case {
    std::string name;
    int width;
    Bytes rows;
    PixelFn colour;
  };
  const std::vector<Case> cases = {
      {"16 bits", 40001, WordRows(40001, 2, 2, word16), colour16},
      {"24 bits", 30001, Rows24(30001, 2, PositionColour), PositionColour},
      {"32 bits", 20001, WordRows(20001, 2, 4, word32), PositionColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpFields f;
    f.width = c.width;
    f.height = 2;
    f.bit_count =
        static_cast<std::uint16_t>(c.rows.size() / 2 / static_cast<std::size_t>(c.width) * 8);
    f.pixels = c.rows;
    ExpectPicture(BuildBmp(f), c.width, 2, c.colour);
    // The file ends 1001 pixels into the bottom row: the rest is black.
    f.pixels.resize(1001 * f.bit_count / 8);
    ExpectPicture(BuildBmp(f), c.width, 2, [&](int x, int y) {
      return y == 1 && x < 1001 ? c.colour(x, y) : Rgb{0, 0, 0};
    });
  }
}

TEST(PlainKinds, ThirtyTwoBitIgnoresTheFourthByte) {
  auto file = [](std::uint8_t fourth) {
    BmpFields f;
    f.width = 3;
    f.height = 2;
    f.bit_count = 32;
    f.pixels = WordRows(3, 2, 4, [&](int x, int y) {
      const Rgb c = PositionColour(x * 50, y * 90);
      return (std::uint32_t{fourth} << 24) | (std::uint32_t{c.r} << 16) | (c.g << 8) | c.b;
    });
    return BuildBmp(f);
  };
  ExpectPicture(file(0), 3, 2, [](int x, int y) { return PositionColour(x * 50, y * 90); });
  ExpectSamePicture(file(0), file(0xFF));
}

TEST(PlainKinds, ColourTableIsReadPastAtSixteenAndThirtyTwoBits) {
  for (std::uint16_t bits : {16, 32}) {
    BmpFields f;
    f.width = 3;
    f.height = 2;
    f.bit_count = bits;
    f.pixels =
        WordRows(3, 2, bits / 8, [](int x, int y) { return std::uint32_t(x * 977 + y * 31); });
    const Bytes plain = BuildBmp(f);
    f.clr_used = 4;
    f.colour_table = Bytes(16, 0xEE);
    ExpectSamePicture(plain, BuildBmp(f));
  }
}

// ------------------------------------------------------------ bit fields

BmpFields BitFields(std::uint16_t bits, std::initializer_list<std::uint32_t> masks,
                    const std::function<std::uint32_t(int, int)>& word, int width = 3,
                    int height = 2) {
  BmpFields f;
  f.width = width;
  f.height = height;
  f.bit_count = bits;
  f.compression = kCompressionBitFields;
  f.mask_block = MaskBlock(masks);
  f.pixels = WordRows(width, height, bits / 8, word);
  return f;
}

TEST(BitFieldKinds, FiveSixFiveWithTheMaskBlock) {
  const BmpFields f = BitFields(
      16, {0xF800, 0x07E0, 0x001F},
      [](int x, int) -> std::uint32_t {
        const std::uint32_t words[] = {0xFFFF, 32u << 5, (31u << 11) | 1};
        return words[x];
      },
      3, 1);
  ExpectPicture(BuildBmp(f), 3, 1, [](int x, int) {
    const Rgb colours[] = {{255, 255, 255}, {0, 130, 0}, {255, 0, 8}};
    return colours[x];
  });
  // The pixel data begins 12 bytes later than without the block.
  EXPECT_EQ(BuildBmp(f).size(), 14u + 40u + 12u + 8u);
}

TEST(BitFieldKinds, FileEndingInsideTheMaskBlock) {
  const Bytes file = BuildBmp(BitFields(16, {0xF800, 0x07E0, 0x001F}, [](int, int) { return 0u; }));
  for (std::size_t cut = 54; cut < 66; ++cut) {
    EXPECT_EQ(Load(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut))).error,
              kReadError)
        << cut;
  }
}

TEST(BitFieldKinds, ByteMasksGiveThePlainThirtyTwoBitPicture) {
  auto word = [](int x, int y) { return std::uint32_t(0xAB000000u | (x * 0x10203) | (y << 20)); };
  BmpFields plain;
  plain.width = 3;
  plain.height = 2;
  plain.bit_count = 32;
  plain.pixels = WordRows(3, 2, 4, word);
  ExpectSamePicture(BuildBmp(plain), BuildBmp(BitFields(32, {0xFF0000, 0xFF00, 0xFF}, word)));
}

TEST(BitFieldKinds, MasksInsideALongerHeader) {
  auto word = [](int x, int y) { return std::uint32_t(x * 4000 + y * 13); };
  const BmpFields block = BitFields(16, {0xF800, 0x07E0, 0x001F}, word);
  BmpFields inside = block;
  inside.mask_block.clear();
  inside.header_size = 108;
  inside.header_masks = {0xF800, 0x07E0, 0x001F};
  ExpectSamePicture(BuildBmp(block), BuildBmp(inside));
  // At compression 0 the header's mask bytes play no part: 5-5-5 applies.
  BmpFields plain = inside;
  plain.compression = kCompressionRgb;
  BmpFields plain40 = plain;
  plain40.header_size = kInfoHeaderSize;
  ExpectSamePicture(BuildBmp(plain), BuildBmp(plain40));
}

TEST(BitFieldKinds, OneFormulaForEveryMask) {
  struct Case {
    const char* name;
    std::uint32_t mask;
    std::uint32_t word;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"zero mask", 0, 0xFFFFFFFF, 0},
      {"ten bits full", 0x3FF00000, 0x3FF00000, 255},
      {"ten bits half", 0x3FF00000, 512u << 20, 128},
      {"one bit", 0x80000000, 0x80000000, 255},
      {"not contiguous", 0xA0, 0x80, 204},  // bits 5 and 7: v = 0b100, max = 0b101
      {"all 32 bits", 0xFFFFFFFF, 0x80000000, 128},
      {"sixteen bits", 0xFFFF0000, 0x12340000, 18},
      {"seventeen bits", 0x1FFFF, 0x10000, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BmpFields f = BitFields(
        32, {c.mask, 0, 0}, [&](int, int) { return c.word; }, 1, 1);
    ExpectPicture(BuildBmp(f), 1, 1, [&](int, int) { return Rgb{c.expected, 0, 0}; });
  }
}

// ------------------------------------------------------------ run-length

// Palette entry 0 is not black, so pixels that no code sets are told apart
// from pixels of index 0.
std::vector<Rgb> RlePalette() {
  std::vector<Rgb> colours = IndexColours(256);
  colours[0] = {200, 100, 50};
  return colours;
}

BmpFields Rle(bool four_bit, int width, int height, Bytes codes) {
  BmpFields f;
  f.width = width;
  f.height = height;
  f.bit_count = four_bit ? 4 : 8;
  f.compression = four_bit ? kCompressionRle4 : kCompressionRle8;
  std::vector<Rgb> colours = RlePalette();
  if (four_bit) colours.resize(16);
  f.colour_table = Table(colours);
  f.size_image = static_cast<std::uint32_t>(codes.size());
  f.pixels = std::move(codes);
  return f;
}

TEST(RunLengthKinds, EveryPixelSetEqualsTheUncompressedPicture) {
  // Rows bottom first: a run, a literal run (odd length, so padded), a run
  // crossing nothing; end of line; end of bitmap.
  auto index8 = [](int x, int y) {
    const int rows[2][7] = {{9, 9, 9, 1, 2, 3, 4}, {5, 6, 7, 0, 0, 0, 0}};
    return rows[1 - y][x];  // the file's first row is the bottom row (y = 1)
  };
  const Bytes rle8 = BuildBmp(Rle(false, 7, 2, {3, 9, 0, 4, 1, 2, 3, 4, 0, 0,  // bottom row
                                                0, 3, 5, 6, 7, 0, 4, 0, 0, 1}));
  BmpFields plain8;
  plain8.width = 7;
  plain8.height = 2;
  plain8.bit_count = 8;
  plain8.colour_table = Table(RlePalette());
  plain8.pixels = IndexRows(7, 2, 8, [&](int x, int y) { return index8(x, y); });
  ExpectSamePicture(rle8, BuildBmp(plain8));
  ExpectPicture(rle8, 7, 2,
                [&](int x, int y) { return RlePalette()[static_cast<std::size_t>(index8(x, y))]; });

  // RLE4: a run alternates two indices; a literal run of 5 nibbles takes 3
  // bytes, padded to 4, and the run after it starts past the padding.
  auto index4 = [](int x, int) {
    const int row[11] = {1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    return row[x];
  };
  const Bytes rle4 =
      BuildBmp(Rle(true, 11, 1, {4, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 2, 0x89, 0, 1}));
  BmpFields plain4;
  plain4.width = 11;
  plain4.height = 1;
  plain4.bit_count = 4;
  std::vector<Rgb> colours16 = RlePalette();
  colours16.resize(16);
  plain4.colour_table = Table(colours16);
  plain4.pixels = IndexRows(11, 1, 4, index4);
  ExpectSamePicture(rle4, BuildBmp(plain4));
  ExpectPicture(rle4, 11, 1,
                [&](int x, int y) { return colours16[static_cast<std::size_t>(index4(x, y))]; });
}

TEST(RunLengthKinds, WhatTheCodesLeaveUnsetIsBlack) {
  const Rgb black{0, 0, 0};
  const Rgb zero = RlePalette()[0], one = RlePalette()[1];
  struct Case {
    const char* name;
    bool four_bit;
    Bytes codes;
    std::vector<std::string> rows;  // top row first: '0' index 0, '1' index 1, '.' black
  };
  const Case cases[] = {
      {"delta skips pixels", false, {1, 1, 0, 2, 2, 2, 1, 1, 0, 1}, {"...1", "....", "1..."}},
      {"early end of line", false, {2, 0, 0, 0, 1, 1, 0, 1}, {"....", "1...", "00.."}},
      {"end of bitmap at once", false, {0, 1}, {"....", "....", "...."}},
      {"no end code at all", false, {4, 1}, {"....", "....", "1111"}},
      {"run past the row's end is dropped, not wrapped",
       false,
       {9, 1, 0, 0, 1, 0, 0, 1},
       {"....", "0...", "1111"}},
      {"literal past the row's end",
       false,
       {0, 6, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0},
       {"....", "0...", "1111"}},
      {"codes past the last row stop",
       false,
       {0, 0, 0, 0, 0, 0, 4, 1, 4, 1},
       {"....", "....", "...."}},
      {"delta past the last row", false, {0, 2, 0, 200, 4, 1}, {"....", "....", "...."}},
      {"delta past the right edge",
       false,
       {0, 2, 250, 0, 4, 1, 0, 0, 1, 0},
       {"....", "0...", "...."}},
      {"literal cut by the end of the data", false, {0, 4, 1, 1}, {"....", "....", "11.."}},
      {"delta cut by the end of the data", false, {1, 1, 0, 2, 1}, {"....", "....", "1..."}},
      {"pair cut by the end of the data", false, {2, 1, 3}, {"....", "....", "11.."}},
      {"four-bit run past the row's end", true, {7, 0x10, 0, 0, 1, 0x01}, {"....", "0...", "1010"}},
      {"four-bit literal cut short", true, {0, 4, 0x11}, {"....", "....", "11.."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPicture(BuildBmp(Rle(c.four_bit, 4, 3, c.codes)), 4, 3, [&](int x, int y) {
      const char cell = c.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      return cell == '.' ? black : cell == '0' ? zero : one;
    });
  }
}

TEST(RunLengthKinds, HowManyCompressedBytesAreTaken) {
  // biSizeImage 2 hands over only the first pair: the rest stays black.
  BmpFields f = Rle(false, 4, 1, {2, 1, 2, 1, 0, 1});
  f.size_image = 2;
  ExpectPicture(BuildBmp(f), 4, 1, [&](int x, int) {
    return x < 2 ? RlePalette()[1] : Rgb{0, 0, 0};
  });
  // biSizeImage 0: as many bytes as the picture would take uncompressed
  // (4 bytes for a 4 x 1 picture at 8 bits), never more than the file has.
  f.size_image = 0;
  ExpectPicture(BuildBmp(f), 4, 1, [&](int, int) { return RlePalette()[1]; });
  f.size_image = 0xFFFFFFFF;
  ExpectPicture(BuildBmp(f), 4, 1, [&](int, int) { return RlePalette()[1]; });
}

// Codes of more bytes than the loader reads at a time: every pixel its own
// run, about 120000 bytes, so that decoding goes on past the first blocks.
TEST(RunLengthKinds, CodesLongerThanABlock) {
  constexpr int kWidth = 300, kHeight = 200;
  auto index = [](int x, int y) { return (x * 3 + y * 7) % 256; };
  Bytes codes;
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      codes.insert(codes.end(), {1, static_cast<std::uint8_t>(index(x, y))});
    }
    codes.insert(codes.end(), {0, 0});
  }
  codes.insert(codes.end(), {0, 1});
  ASSERT_GT(codes.size(), 64u * 1024);
  ExpectPicture(BuildBmp(Rle(false, kWidth, kHeight, codes)), kWidth, kHeight,
                [&](int x, int y) { return RlePalette()[static_cast<std::size_t>(index(x, y))]; });
}

// ------------------------------------------------------------ core header

TEST(CoreHeaderKinds, EightBitWithThreeByteEntries) {
  BmpFields f;
  f.header_size = kCoreHeaderSize;
  f.width = 5;
  f.height = 3;
  f.bit_count = 8;
  f.colour_table = Table(IndexColours(256), 3);  // 768 bytes
  auto index = [](int x, int y) { return x * 50 + y; };
  f.pixels = IndexRows(5, 3, 8, index);
  ExpectPicture(BuildBmp(f), 5, 3, [&](int x, int y) { return IndexColour(index(x, y)); });
}

TEST(CoreHeaderKinds, TwentyFourBitHasNoTable) {
  BmpFields f;
  f.header_size = kCoreHeaderSize;
  f.width = 3;
  f.height = 2;
  f.pixels = Rows24(3, 2, PositionColour);
  ExpectPicture(BuildBmp(f), 3, 2, PositionColour);
}

TEST(CoreHeaderKinds, HeightWithItsTopBitSetIsThatManyRows) {
  BmpFields f;
  f.header_size = kCoreHeaderSize;
  f.width = 1;
  f.height = 0x8001;
  f.pixels = Rows24(1, 2, PositionColour);  // the file ends early; the rest is black
  const Outcome got = Load(BuildBmp(f));
  ASSERT_EQ(got.error, "");
  EXPECT_EQ(got.image.Height(), 0x8001);
  EXPECT_EQ(PixelAt(got.image, 0, 0x8000), PositionColour(0, 1));
  EXPECT_EQ(PixelAt(got.image, 0, 0), (Rgb{0, 0, 0}));
}

// ------------------------------------------------------------ refused kinds

TEST(RefusedKinds, EveryUnsupportedCombination) {
  struct Case {
    const char* name;
    std::uint16_t bits;
    std::uint32_t compression;
    std::int32_t height;
  };
  const Case cases[] = {
      {"JPEG inside", 24, 4, 2},
      {"PNG inside", 24, 5, 2},
      {"compression 6", 32, 6, 2},
      {"compression FFFFFFFF", 8, 0xFFFFFFFF, 2},
      {"RLE8 at 4 bits", 4, 1, 2},
      {"RLE8 at 24 bits", 24, 1, 2},
      {"RLE4 at 8 bits", 8, 2, 2},
      {"bit fields at 24 bits", 24, 3, 2},
      {"bit fields at 8 bits", 8, 3, 2},
      {"2 bits", 2, 0, 2},
      {"0 bits", 0, 0, 2},
      {"64 bits", 64, 0, 2},
      {"RLE8 top-down", 8, 1, -2},
      {"RLE4 top-down", 4, 2, -2},
  };
  for (const Case& c : cases) {
    BmpFields f;
    f.width = 4;
    f.height = c.height;
    f.bit_count = c.bits;
    f.compression = c.compression;
    // A whole table, so that the refusal and not the file's end decides.
    f.colour_table = Bytes(1024, 0);
    f.pixels = Bytes(64, 0);
    EXPECT_EQ(Load(BuildBmp(f)).error, kNotValid) << c.name;
  }
}

}  // namespace
}  // namespace dravex::test
