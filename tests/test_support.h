// Helpers shared by the tests: temporary folders, whole-file reads and
// writes, and BMP files built byte by byte.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/bmp_format.h"
#include "bitmap/colour.h"
#include "tests/process/process.h"

namespace dravex::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with all its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
bool Exists(const std::string& path);

// The parts of an error report: "Exception KIND in module MODULE at
// LOCATION." LF, the message, CR LF. None when the text is not one report of
// that form (LOCATION 8 upper-case hex digits, KIND a class name).
struct Report {
  std::string kind, module, location, message;
};
std::optional<Report> ParseReport(const std::string& out);

// Expects the run to have ended with exit code 1 and one report of this kind,
// module and message (the location may be anything of the right form).
void ExpectReport(const ProcessResult& run, const std::string& kind, const std::string& message,
                  const std::string& module);

// Where the tool writes the piece of an entry inside a skin folder.
std::string PieceFile(const std::string& skin, const char* entry_name);

// The fields of a BMP file as a test wants them; every byte of the file
// follows from them, including deliberately wrong ones.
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

using Rgb = Colour;
using PixelFn = std::function<Rgb(int x, int y)>;

// Stored 24-bit rows of a width x height picture (y = 0 is the top row),
// padded to 4 bytes, bottom row first unless top_down.
Bytes Rows24(int width, int height, const PixelFn& pixel, bool top_down = false);

// A complete 24-bit BMP of the picture, as the tool writes its cut-outs.
Bytes Bmp24(int width, int height, const PixelFn& pixel, bool top_down = false);

// A picture in which every pixel has a colour of its own position.
Rgb PositionColour(int x, int y);

// The exact file the tool must write for the rectangle of a picture.
Bytes ExpectedCutout(const PixelFn& picture, int x, int y, int width, int height);

}  // namespace dravex::test
