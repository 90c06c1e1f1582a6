// PNG files taken apart for the tests, independently of the tool's own
// reader and writer: the chunks and their CRCs, IHDR, the image data
// inflated by zlib and unfiltered. Only what the kit writes is read: 8-bit
// RGB or RGBA, not interlaced.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"

namespace dravex::test {

struct PngFile {
  std::uint32_t width = 0, height = 0;
  int bit_depth = 0, colour_type = 0, interlace = -1;
  std::vector<std::string> chunks;  // their types, in order
  std::set<int> filters;            // the filter types the rows use
  Bytes pixels;                     // top row first, 3 or 4 bytes a pixel
  std::string fault;                // empty when the file is sound
};

PngFile DecodePng(const Bytes& file);

}  // namespace dravex::test
