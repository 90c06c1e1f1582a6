/*
 * Takes a PNG apart and reports the first structural break, or a later failed check, in `fault`.
 * DecodePng walks the chunks, checks each CRC and gathers the image data, then inflates it and
 * passes it to Unfilter. Inflating starts only when no fault is set, so Unfilter can rely on a
 * buffer of exactly the expected size.
 */
#include "support/png_file.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "bitmap/be_bytes.h"

namespace dravex::test {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Picks the neighbour nearest to a + b - c; ties go to a, then b, as PNG requires. For 10, 20, 15
// the estimate is 15, so c wins.
int PaethOf(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The image data, unfiltered into d.pixels; false with d.fault set.
bool Unfilter(const Bytes& raw, PngFile& d) {
  const std::size_t bpp = d.colour_type == 6 ? 4 : 3;
  const std::size_t stride = std::size_t{d.width} * bpp;
  d.pixels.assign(stride * d.height, 0);
  for (std::size_t y = 0; y < d.height; ++y) {
    // Each row in `raw` has one filter byte ahead of its pixels: at width 2 in RGB the stride is
    // 6, and row 1 starts at byte 7.
    const int filter = raw[y * (stride + 1)];
    d.filters.insert(filter);
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* row = &d.pixels[y * stride];
    const std::uint8_t* up = y > 0 ? row - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // The neighbours come from rows already unfiltered, so the order top down, left to right
      // matters. Those outside the picture count as 0.
      const int a = i >= bpp ? row[i - bpp] : 0, b = up ? up[i] : 0;
      const int c = up && i >= bpp ? up[i - bpp] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = PaethOf(a, b, c); break;
        default:
          d.fault = "row " + std::to_string(y) + ": filter " + std::to_string(filter);
          return false;
      }
      // The sum wraps at 256, as the filters are defined: 250 + 10 gives 4.
      row[i] = static_cast<std::uint8_t>(in[i] + predicted);
    }
  }
  return true;
}

}  // namespace

PngFile DecodePng(const Bytes& file) {
  PngFile d;
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
    d.fault = "no PNG signature";
    return d;
  }
  Bytes deflated;
  std::size_t at = 8;
  // 12 bytes are the smallest chunk: length, type and CRC with no data.
  while (at + 12 <= file.size()) {
    const std::uint32_t length = BigEndian32(&file[at]);
    // Subtracting from the file size avoids the overflow that adding to a huge `length` could
    // cause; the loop's condition keeps the difference from going below zero.
    if (length > file.size() - at - 12) {
      d.fault = "a chunk runs past the file's end";
      return d;
    }
    const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    const std::uint8_t* data = &file[at + 8];
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), &file[at + 4], length + 4);
    if (BigEndian32(data + length) != crc) {
      d.fault = type + ": wrong CRC";
      return d;
    }
    d.chunks.push_back(type);
    if (type == "IHDR" && length == 13) {
      d.width = BigEndian32(data);
      d.height = BigEndian32(data + 4);
      d.bit_depth = data[8];
      d.colour_type = data[9];
      d.interlace = data[12];
      if (data[10] != 0 || data[11] != 0) d.fault = "IHDR: not deflate or not adaptive filtering";
    }
    // Several IDAT chunks carry one zlib stream, so they are joined before inflating.
    if (type == "IDAT") deflated.insert(deflated.end(), data, data + length);
    at += 12 + length;
  }
  if (at != file.size()) d.fault = "bytes after the last chunk";
  if (d.chunks.empty() || d.chunks.front() != "IHDR" || d.chunks.back() != "IEND") {
    // This and the next check replace a fault set earlier, so the last one found is reported.
    d.fault = "not IHDR first and IEND last";
  }
  if (d.bit_depth != 8 || (d.colour_type != 2 && d.colour_type != 6) || d.interlace != 0) {
    d.fault = "not 8-bit RGB or RGBA without interlacing";
  }
  if (!d.fault.empty()) return d;
  const std::size_t stride = std::size_t{d.width} * (d.colour_type == 6 ? 4 : 3);
  Bytes raw((stride + 1) * d.height);
  // Holds the room on the way in and the inflated length on the way out; too few bytes show up in
  // the comparison with raw.size().
  uLongf raw_size = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &raw_size, deflated.data(), static_cast<uLong>(deflated.size())) !=
          Z_OK ||
      raw_size != raw.size()) {
    d.fault = "the image data does not inflate to its rows";
    return d;
  }
  Unfilter(raw, d);
  return d;
}

}  // namespace dravex::test
