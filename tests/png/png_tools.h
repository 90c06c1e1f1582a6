// What the PNG tests share: the outside tools they compare the reader with
// (Debian's python3 with Pillow, ImageMagick's convert), each found when a
// test asks for it, and a PNG file's header as it stands in the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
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
// Why the program at `path` cannot be used, or empty when it can: it must
// run with `version_option` and say `version_mark` ("Version: ImageMagick")
// among its words. `name` and the Debian `package` go into the reason.
std::string ProgramMissing(const std::string& path, const std::string& version_option,
                           const std::string& version_mark, const std::string& name,
                           const std::string& package);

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

// A picture of the template's size as ImageMagick is given it: red, green,
// blue and alpha of each pixel at the picture's own depth (grey: the three
// equal).
using Sample = std::array<std::uint16_t, 4>;
struct SourcePicture {
  int channels;  // 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha
  int bits;      // 8 or 16 a sample
  std::function<Sample(int x, int y)> sample;
};
// The picture as a PAM file, which ImageMagick reads exactly; samples
// big-endian at 16 bits.
Bytes Pam(const SourcePicture& picture);
// The same picture's colours at 8 bits: for 16 bits the high byte.
PixelFn Colours(const SourcePicture& picture);

// The pixel at (x, y) of the guide, examples/template.bmp.
Rgb GuidePixel(int x, int y);

// How the tool's cut of one template differs from its cut of another, the
// two skins being folders it wrote: `files` counts the differing files of
// the 198; `first` names the first of them and its first differing pixel,
// at template pixel (x, y), each side named as `ours` and `theirs` say
// ("the PNG", "the BMP").
struct CutDifference {
  std::size_t files = 0;
  std::string first;
  int x = -1, y = -1;
};
CutDifference CompareCuts(const std::string& ours_skin, const std::string& theirs_skin,
                          const std::string& ours, const std::string& theirs);

// "(12, 34)" and "(255, 0, 7)": a pixel's place and colour, for a failure's
// text.
std::string Point(int x, int y);
std::string Show(const Rgb& c);

}  // namespace dravex::test
