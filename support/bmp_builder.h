// BMP files built byte by byte, and pictures to build them from: every byte
// follows from fields a caller sets, deliberately wrong ones included.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bmp_format.h"
#include "bitmap/colour.h"
#include "support/files.h"

namespace dravex::test {

using Rgb = Colour;
using PixelFn = std::function<Rgb(int x, int y)>;
using IndexFn = std::function<unsigned(int x, int y)>;
using WordFn = std::function<std::uint32_t(int x, int y)>;

// The fields of a BMP file as a caller wants them.
struct BmpFields {
  std::array<char, 2> type{'B', 'M'};
  std::uint32_t header_size = kInfoHeaderSize;  // kCoreHeaderSize writes the core header
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t planes = 1;
  std::uint16_t bit_count = 24;
  std::uint32_t compression = kCompressionRgb;
  std::uint32_t size_image = 0;
  std::uint32_t clr_used = 0;
  std::array<std::uint32_t, 3> header_masks{};  // bytes 40..51 of a longer header
  std::int64_t file_size = -1;                  // -1: the real length
  std::int64_t off_bits = -1;                   // -1: where the pixels really start
  Bytes mask_block;                             // written right behind the header
  Bytes colour_table;
  Bytes gap;  // between colour table and pixels
  Bytes pixels;
};
Bytes BuildBmp(const BmpFields& fields);

// The low `bytes` bytes of v, least significant first.
void PutLittleEndian(Bytes& out, std::uint32_t v, int bytes);

// Channel masks as 32-bit words, as the block behind a 40-byte header holds
// them.
Bytes MaskBlock(std::initializer_list<std::uint32_t> masks);

// A colour table: blue, green, red and `fourth` for each colour, or blue,
// green, red alone (entry_size 3, behind a core header).
Bytes ColourTable(const std::vector<Rgb>& colours, int entry_size = 4, std::uint8_t fourth = 0);

// Stored rows of a width x height picture (y = 0 is the top row), each padded
// to 4 bytes, bottom row first unless top_down.
// Indices at 1, 4 or 8 bits, packed as bitmap/packed_pixels.h says; the padding
// is `pad`.
Bytes IndexRows(int width, int height, int bits, const IndexFn& index, bool top_down = false,
                std::uint8_t pad = 0);
// 16- or 32-bit words, little-endian.
Bytes WordRows(int width, int height, int bytes_per_pixel, const WordFn& word);
// 24-bit pixels.
Bytes Rows24(int width, int height, const PixelFn& pixel, bool top_down = false);

// A complete 24-bit BMP of the picture, as the tool writes its cut-outs.
Bytes Bmp24(int width, int height, const PixelFn& pixel, bool top_down = false);

// A picture in which every pixel has a colour of its own position.
Rgb PositionColour(int x, int y);

// The exact file the tool must write for the rectangle of a picture.
Bytes ExpectedCutout(const PixelFn& picture, int x, int y, int width, int height);

// The picture as a 24-bit image in memory.
TBitmap Picture(int width, int height, const PixelFn& pixel);

}  // namespace dravex::test
