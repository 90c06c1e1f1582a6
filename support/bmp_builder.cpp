/*
 * Assembles BMP files in memory, with the masks, tables and pixel rows that go into them. BuildBmp
 * writes header, masks, colour table, gap and pixels in that order without checking that they
 * agree, so a caller can describe a file that contradicts itself. The row builders turn a function
 * of (x, y) into rows padded to 4 bytes, which Bmp24 hands to BuildBmp.
 */
#include "support/bmp_builder.h"

#include <algorithm>

#include "bitmap/packed_pixels.h"

namespace dravex::test {

namespace {

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

}  // namespace

// `bytes` must be at most 4, as a shift by 32 or more is undefined. 0x1234 in 2 bytes goes out as
// 34 12.
void PutLittleEndian(Bytes& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes BuildBmp(const BmpFields& f) {
  Bytes out;
  out.push_back(static_cast<std::uint8_t>(f.type[0]));
  out.push_back(static_cast<std::uint8_t>(f.type[1]));
  PutLittleEndian(out, 0, 4);  // bfSize, patched below
  PutLittleEndian(out, 0, 4);  // reserved
  PutLittleEndian(out, 0, 4);  // bfOffBits, patched below
  PutLittleEndian(out, f.header_size, 4);
  if (f.header_size == kCoreHeaderSize) {
    // The core header holds its sizes in 16 bits, so higher bits are dropped: a width of 65537 is
    // stored as 1.
    PutLittleEndian(out, static_cast<std::uint32_t>(f.width), 2);
    PutLittleEndian(out, static_cast<std::uint32_t>(f.height), 2);
    PutLittleEndian(out, f.planes, 2);
    PutLittleEndian(out, f.bit_count, 2);
  } else {
    PutLittleEndian(out, static_cast<std::uint32_t>(f.width), 4);
    // A negative height goes out as two's complement: -2 becomes FE FF FF FF.
    PutLittleEndian(out, static_cast<std::uint32_t>(f.height), 4);
    PutLittleEndian(out, f.planes, 2);
    PutLittleEndian(out, f.bit_count, 2);
    PutLittleEndian(out, f.compression, 4);
    PutLittleEndian(out, f.size_image, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, f.clr_used, 4);
    PutLittleEndian(out, 0, 4);
    // A header longer than any real one is left short: the file then ends
    // inside it.
    const std::size_t header_end = 14 + std::min<std::size_t>(f.header_size, 1024);
    // The fields so far end at byte 54. A 40-byte header therefore takes none of the masks, a
    // 52-byte one all three, and a 56-byte one four zero bytes after them.
    for (std::uint32_t mask : f.header_masks) {
      if (out.size() < header_end) PutLittleEndian(out, mask, 4);
    }
    while (out.size() < header_end) out.push_back(0);
  }
  Append(out, f.mask_block);
  Append(out, f.colour_table);
  Append(out, f.gap);
  // Taken before the pixels go in, so it counts masks, colour table and gap.
  const std::size_t pixels_at = out.size();
  Append(out, f.pixels);
  // A negative value asks for the real length; 0 is written as 0.
  const auto size = static_cast<std::uint32_t>(f.file_size >= 0 ? f.file_size : out.size());
  const auto off = static_cast<std::uint32_t>(f.off_bits >= 0 ? f.off_bits : pixels_at);
  for (int i = 0; i < 4; ++i) {
    out[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    out[10 + i] = static_cast<std::uint8_t>(off >> (8 * i));
  }
  return out;
}

Bytes MaskBlock(std::initializer_list<std::uint32_t> masks) {
  Bytes out;
  for (std::uint32_t m : masks) PutLittleEndian(out, m, 4);
  return out;
}

Bytes ColourTable(const std::vector<Rgb>& colours, int entry_size, std::uint8_t fourth) {
  Bytes out;
  for (const Rgb& c : colours) {
    out.insert(out.end(), {c.b, c.g, c.r});
    if (entry_size == 4) out.push_back(fourth);
  }
  return out;
}

Bytes IndexRows(int width, int height, int bits, const IndexFn& index, bool top_down,
                std::uint8_t pad) {
  // Rounds up to whole 32-bit units: 5 pixels at 4 bits are 20 bits, (20 + 31) / 32 = 1 unit, 4
  // bytes.
  const int stride = (width * bits + 31) / 32 * 4;
  Bytes out;
  out.reserve(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  for (int i = 0; i < height; ++i) {
    const int y = top_down ? i : height - 1 - i;
    // The pixels' bytes start clean; only the bytes behind them are `pad`.
    Bytes row(static_cast<std::size_t>(stride), pad);
    // For those 5 pixels (20 + 7) / 8 = 3 bytes are cleared, so the unused half of the third
    // starts as zero and the fourth keeps `pad`.
    std::fill_n(row.begin(), (width * bits + 7) / 8, std::uint8_t{0});
    for (int x = 0; x < width; ++x) {
      PutPackedValue(row.data(), static_cast<std::size_t>(x), static_cast<unsigned>(bits),
                     index(x, y));
    }
    Append(out, row);
  }
  return out;
}

Bytes WordRows(int width, int height, int bytes_per_pixel, const WordFn& word) {
  const int stride = (width * bytes_per_pixel + 3) / 4 * 4;
  Bytes out;
  out.reserve(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) PutLittleEndian(out, word(x, y), bytes_per_pixel);
    for (int p = width * bytes_per_pixel; p < stride; ++p) out.push_back(0);
  }
  return out;
}

Bytes Rows24(int width, int height, const PixelFn& pixel, bool top_down) {
  const int stride = (width * 3 + 3) / 4 * 4;
  Bytes out;
  out.reserve(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  for (int i = 0; i < height; ++i) {
    const int y = top_down ? i : height - 1 - i;
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    for (int p = width * 3; p < stride; ++p) out.push_back(0);
  }
  return out;
}

Bytes Bmp24(int width, int height, const PixelFn& pixel, bool top_down) {
  BmpFields f;
  f.width = width;
  // The sign of the height tells a reader the row order, so it must agree with the `top_down`
  // given to Rows24.
  f.height = top_down ? -height : height;
  f.pixels = Rows24(width, height, pixel, top_down);
  f.size_image = static_cast<std::uint32_t>(f.pixels.size());
  return BuildBmp(f);
}

// Red and green hold the low bytes of x and y; blue holds their bits from 8 up, x in its low half,
// y in its high half. (300, 5) gives 44, 5, 1. Colours stay distinct while x and y are below 4096.
Rgb PositionColour(int x, int y) {
  return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
          static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 4))};
}

Bytes ExpectedCutout(const PixelFn& picture, int x, int y, int width, int height) {
  return Bmp24(width, height, [&](int cx, int cy) { return picture(x + cx, y + cy); });
}

TBitmap Picture(int width, int height, const PixelFn& pixel) {
  TBitmap image;
  image.SetPixelFormat(TPixelFormat::pf24bit);
  image.SetWidth(width);
  image.SetHeight(height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) SetPixel(image, x, y, pixel(x, y));
  }
  return image;
}

}  // namespace dravex::test
