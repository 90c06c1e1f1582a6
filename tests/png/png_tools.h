// What the PNG tests share: the outside tools they compare the reader with
// (Debian's python3 with Pillow, ImageMagick's convert), each found when a
// test asks for it, and a PNG file's header as it stands in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/files.h"
#include "support/process.h"

namespace dravex::test {

// Why Pillow cannot be used here, or empty when it can: python3 must run and
// import PIL (Debian packages python3 and python3-pil).
const std::string& PillowMissing();
// The same for ImageMagick's own convert; its version line is demanded
// because a stand-in or GraphicsMagick may answer to the name.
const std::string& ImageMagickMissing();

// Runs a program with exactly these arguments, no shell in between; its
// standard output and standard error come together in `out`.
ProcessResult Run(const std::vector<std::string>& arguments);
// Runs one of the Python scripts beside the tests with these arguments.
ProcessResult RunScript(const std::string& script, const std::vector<std::string>& arguments);

// The fields of the IHDR chunk, which must be the first chunk behind the
// signature; `found` is false when the file does not begin so.
struct PngHeader {
  bool found = false;
  std::uint32_t width = 0, height = 0;
  int bit_depth = 0, colour_type = 0, interlace = 0;
};
PngHeader ReadPngHeader(const Bytes& file);
// "bit depth 8, colour type 2, not interlaced": a header for a failure's text.
std::string Describe(const PngHeader& header);

// "(12, 34)" and "(255, 0, 7)": a pixel's place and colour, for a failure's
// text.
std::string Point(int x, int y);
std::string Show(const Rgb& c);

}  // namespace dravex::test
