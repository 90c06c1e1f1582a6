// Cross-check of the tool's reading against an independent decoder,
// ImageMagick 6: it writes pictures of our own in every BMP form it can, the
// built tool cuts each file into a skin, and every pixel of every cut-out is
// compared with ImageMagick's own decoding of the same file.
//
// check, too, finds nothing to warn of in a file ImageMagick writes.
//
// What ImageMagick 6 (6.9.11) cannot write, and so is not cross-checked here:
// RLE4 (asked for, it writes RLE8; the test for it skips and says so), plain
// 32-bit (compression 0), top-down rows, and RLE absolute (literal) blocks:
// its RLE8 writer codes a stretch of differing pixels as runs of one.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "support/expected_texts.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

constexpr int kWidth = kTemplateWidth;
constexpr int kHeight = kTemplateHeight;

// Runs a program with exactly these arguments, no shell in between; its
// standard output and standard error come together in `out`.
ProcessResult Run(const std::vector<std::string>& arguments) {
  ProcessOptions options;
  options.stderr_into_out = true;
  return RunProcess(arguments, options);
}

// ImageMagick's version line, or empty when it is missing. The version text
// is demanded because a stand-in or GraphicsMagick may answer to the name.
const std::string& ImageMagickVersion() {
  static const std::string version = [] {
    if (access(DRAVEX_CONVERT, X_OK) != 0) return std::string();
    const ProcessResult run = Run({DRAVEX_CONVERT, "-version"});
    const std::size_t at = run.out.find("Version: ImageMagick");
    if (run.exit_code != 0 || at == std::string::npos) return std::string();
    return run.out.substr(at, run.out.find('\n', at) - at);
  }();
  return version;
}

// ------------------------------------------------------------ source pictures

std::uint8_t U8(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

std::uint32_t Hash(int x, int y) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// Smooth gradients, flat tiles and noise side by side, in tiles small enough
// that every cut-out holds several; the gradients and the noise reach every
// value of a 4-, 5- or 6-bit channel.
Rgb Varied(int x, int y) {
  switch ((x / 23 + y / 17) % 3) {
    case 0:
      return {U8(static_cast<std::uint32_t>(x * 255 / (kWidth - 1))),
              U8(static_cast<std::uint32_t>(y * 255 / (kHeight - 1))),
              U8(static_cast<std::uint32_t>(x + 2 * y))};
    case 1: {
      const std::uint32_t h = Hash(x / 23, y / 17);
      return {U8(h), U8(h >> 8), U8(h >> 16)};
    }
    default: {
      const std::uint32_t h = Hash(x, y);
      return {U8(h), U8(h >> 8), U8(h >> 16)};
    }
  }
}

// Colour i of a palette: the three channels are each a bijection of 0..255,
// so up to 256 entries are all distinct, and none of the small palettes is
// grey (which ImageMagick might store differently).
Rgb PaletteColour(std::uint32_t i) { return {U8(i * 37 + 11), U8(i * 101 + 60), U8(i * 59 + 200)}; }

// A picture of at most `colours` colours, so ImageMagick keeps the palette
// exactly: flat tiles (long runs of one index, for RLE) beside tiles with an
// index of its own in every pixel.
PixelFn FewColours(std::uint32_t colours) {
  return [colours](int x, int y) {
    const bool flat = (x / 29 + y / 11) % 2 == 0;
    return PaletteColour((flat ? Hash(x / 29, y / 11) : Hash(x, y)) % colours);
  };
}

enum class Source { kVaried, kColours256, kColours16, kColours2 };

PixelFn Picture(Source source) {
  switch (source) {
    case Source::kColours256: return FewColours(256);
    case Source::kColours16: return FewColours(16);
    case Source::kColours2: return FewColours(2);
    case Source::kVaried: break;
  }
  return Varied;
}

// ------------------------------------------------------------ the forms

struct Form {
  const char* name;
  Source source;
  std::vector<std::string> options;  // between the source and the written file
  std::string prefix;                // "BMP:" long header, "BMP3:" 40 bytes, "BMP2:" 12 bytes
  // What the written file must be, so that no two rows test one kind twice.
  std::uint32_t header_size;
  std::uint16_t bit_count;
  std::uint32_t compression;
  std::array<std::uint32_t, 4> masks;  // red, green, blue, alpha; checked for bit fields
  std::array<int, 3> channel_bits;     // stored bits of red, green, blue
  bool lossless;                       // ImageMagick's decoding must be the source itself
};

void PrintTo(const Form& form, std::ostream* os) { *os << form.name; }

constexpr std::array<std::uint32_t, 4> kNoMasks{};
constexpr std::array<int, 3> k8Bits{8, 8, 8};
constexpr std::array<int, 3> k555{5, 5, 5};
constexpr std::array<int, 3> k565{5, 6, 5};
constexpr std::array<int, 3> k444{4, 4, 4};
constexpr std::array<std::uint32_t, 4> kRgb565Masks{0xF800, 0x07E0, 0x001F, 0};
constexpr std::array<std::uint32_t, 4> kRgb555Masks{0x7C00, 0x03E0, 0x001F, 0};
constexpr std::array<std::uint32_t, 4> kArgb1555Masks{0x7C00, 0x03E0, 0x001F, 0x8000};
constexpr std::array<std::uint32_t, 4> kArgb4444Masks{0x0F00, 0x00F0, 0x000F, 0xF000};
constexpr std::array<std::uint32_t, 4> kArgb8888Masks{0xFF0000, 0xFF00, 0xFF, 0xFF000000};

// A palette of exactly the source's colours, not a dithered approximation
// (the decoding is compared with the source below to make sure).
std::vector<std::string> Palette(int colours, const char* compress = nullptr) {
  std::vector<std::string> o{"+dither", "-colors", std::to_string(colours), "-type", "Palette"};
  if (compress) o.insert(o.end(), {"-compress", compress});
  return o;
}
std::vector<std::string> Subtype(const char* alpha, const char* subtype) {
  std::vector<std::string> o;
  if (alpha) o.insert(o.end(), {"-alpha", alpha});
  o.insert(o.end(), {"-define", std::string("bmp:subtype=") + subtype});
  return o;
}

// Names: "Long" for the 124-byte header, "Core" for the 12-byte one, else
// the 40-byte one (the bit-field forms come only with the long one). The
// alpha forms: "-alpha copy" gives every pixel an alpha of its own
// brightness (its colour is kept), so the tool must ignore varying alpha
// bits; for ARGB1555 it would give bit 15 = 0 everywhere, so there the alpha
// is opaque, which sets bit 15 in every pixel.
const Form kForms[] = {
    {"Rgb24", Source::kVaried, {}, "BMP3:", 40, 24, 0, kNoMasks, k8Bits, true},
    {"Rgb24Long", Source::kVaried, {}, "BMP:", 124, 24, 0, kNoMasks, k8Bits, true},
    {"Rgb24Core", Source::kVaried, {}, "BMP2:", 12, 24, 0, kNoMasks, k8Bits, true},
    {"Indexed8", Source::kColours256, Palette(256, "None"), "BMP3:", 40, 8, 0, kNoMasks, k8Bits,
     true},
    {"Indexed8Long", Source::kColours256, Palette(256, "None"), "BMP:", 124, 8, 0, kNoMasks, k8Bits,
     true},
    // A core header's colour table has 3-byte entries.
    {"Indexed8Core", Source::kColours256, Palette(256), "BMP2:", 12, 8, 0, kNoMasks, k8Bits, true},
    {"Indexed4", Source::kColours16, Palette(16), "BMP3:", 40, 4, 0, kNoMasks, k8Bits, true},
    {"Indexed4Core", Source::kColours16, Palette(16), "BMP2:", 12, 4, 0, kNoMasks, k8Bits, true},
    {"Indexed1", Source::kColours2, Palette(2), "BMP3:", 40, 1, 0, kNoMasks, k8Bits, true},
    {"Indexed1Core", Source::kColours2, Palette(2), "BMP2:", 12, 1, 0, kNoMasks, k8Bits, true},
    {"Rle8", Source::kColours256, Palette(256, "RLE"), "BMP3:", 40, 8, 1, kNoMasks, k8Bits, true},
    {"Rle8Long", Source::kColours256, Palette(256, "RLE"), "BMP:", 124, 8, 1, kNoMasks, k8Bits,
     true},
    {"Rgb565", Source::kVaried, Subtype(nullptr, "RGB565"), "BMP:", 124, 16, 3, kRgb565Masks, k565,
     false},
    {"Rgb555", Source::kVaried, Subtype(nullptr, "RGB555"), "BMP:", 124, 16, 3, kRgb555Masks, k555,
     false},
    {"Argb1555", Source::kVaried, Subtype("set", "ARGB1555"), "BMP:", 124, 16, 3, kArgb1555Masks,
     k555, false},
    {"Argb4444", Source::kVaried, Subtype("copy", "ARGB4444"), "BMP:", 124, 16, 3, kArgb4444Masks,
     k444, false},
    {"Argb8888", Source::kVaried, Subtype("copy", "ARGB8888"), "BMP:", 124, 32, 3, kArgb8888Masks,
     k8Bits, true},
    // The only plain (compression 0) 16-bit file ImageMagick writes: 5-5-5
    // behind a core header.
    {"Rgb555Core", Source::kVaried, Subtype(nullptr, "RGB555"), "BMP2:", 12, 16, 0, kNoMasks, k555,
     false},
};

// ------------------------------------------------------------ reading files

std::uint32_t U16At(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b.at(at) | b.at(at + 1) << 8);
}
std::uint32_t U32At(const Bytes& b, std::size_t at) {
  return U16At(b, at) | U16At(b, at + 2) << 16;
}

struct Header {
  std::uint32_t size = 0;
  std::int32_t width = 0, height = 0;
  std::uint32_t bit_count = 0, compression = 0, pixels_at = 0;
  std::array<std::uint32_t, 4> masks{};
};

Header ReadHeader(const Bytes& file) {
  Header h;
  h.pixels_at = U32At(file, 10);
  h.size = U32At(file, 14);
  if (h.size == kCoreHeaderSize) {
    h.width = static_cast<std::int16_t>(U16At(file, 18));
    h.height = static_cast<std::int16_t>(U16At(file, 20));
    h.bit_count = U16At(file, 24);
    return h;
  }
  h.width = static_cast<std::int32_t>(U32At(file, 18));
  h.height = static_cast<std::int32_t>(U32At(file, 22));
  h.bit_count = U16At(file, 28);
  h.compression = U32At(file, 30);
  // Inside a longer header, or right behind a 40-byte one; alpha only inside.
  for (std::size_t i = 0; i < 3; ++i) h.masks[i] = U32At(file, 54 + 4 * i);
  if (h.size >= 56) h.masks[3] = U32At(file, 66);
  return h;
}

std::string Hex(const Bytes& b, std::size_t count) {
  std::string out;
  char two[4];
  for (std::size_t i = 0; i < count && i < b.size(); ++i) {
    std::snprintf(two, sizeof two, i % 16 == 15 ? "%02x\n" : "%02x ", b[i]);
    out += two;
  }
  return out;
}

// The file headers and, for bit fields, the masks, as a hex dump.
std::string HeaderDump(const Bytes& file) {
  const std::uint32_t size = U32At(file, 14);
  return Hex(file, kFileHeaderSize + size + (size == kInfoHeaderSize ? kMaskBlockSize : 0));
}

void ExpectKind(const Bytes& file, const Form& form) {
  ASSERT_GE(file.size(), 70u);
  const Header h = ReadHeader(file);
  const std::string context = std::string(form.name) + ", header:\n" + HeaderDump(file);
  EXPECT_EQ(h.size, form.header_size) << context;
  EXPECT_EQ(h.width, kWidth) << context;
  EXPECT_EQ(h.height, kHeight) << context;  // positive: rows bottom-up
  EXPECT_EQ(h.bit_count, form.bit_count) << context;
  EXPECT_EQ(h.compression, form.compression) << context;
  if (form.compression == 3) {
    EXPECT_EQ(h.masks, form.masks) << context;
  }
}

// Counts the runs of a run-length stream: long ones (flat stretches) and
// stretches of differing pixels (runs of one, or absolute blocks).
void ExpectFlatAndVaryingStretches(const Bytes& file, const std::string& name) {
  const Header h = ReadHeader(file);
  std::size_t long_runs = 0, varying = 0;
  for (std::size_t at = h.pixels_at; at + 1 < file.size();) {
    const std::uint8_t count = file[at], value = file[at + 1];
    at += 2;
    if (count >= 3) {
      ++long_runs;
    } else if (count > 0) {
      ++varying;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      at += 2;
    } else if (value > 2) {
      ++varying;
      const std::size_t bytes = h.bit_count == 4 ? (value + 1u) / 2 : value;
      at += (bytes + 1) / 2 * 2;
    }
  }
  EXPECT_GT(long_runs, 1000u) << name;
  EXPECT_GT(varying, 1000u) << name;
}

// The pixels of a cut-out, top row first; empty, with a failure, when the
// file is not the 24-bit BMP of that size the tool writes.
std::vector<Rgb> ReadCutout(const std::string& path, int width, int height) {
  const Bytes file = ReadFile(path);
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  const std::size_t size = 54 + stride * static_cast<std::size_t>(height);
  if (file.size() != size || file[0] != 'B' || file[1] != 'M' || U32At(file, 10) != 54 ||
      U32At(file, 14) != kInfoHeaderSize || static_cast<std::int32_t>(U32At(file, 18)) != width ||
      static_cast<std::int32_t>(U32At(file, 22)) != height || U16At(file, 28) != 24 ||
      U32At(file, 30) != 0) {
    ADD_FAILURE() << path << " is not a " << width << " x " << height << " 24-bit BMP:\n"
                  << Hex(file, 54);
    return {};
  }
  std::vector<Rgb> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::size_t row = 54 + stride * static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const std::size_t p = row + 3 * static_cast<std::size_t>(x);
      pixels.push_back({file[p + 2], file[p + 1], file[p]});
    }
  }
  return pixels;
}

// The tool's value of a channel stored in `bits` bits that ImageMagick
// decoded to `im`. Measured with 6.9.11: ImageMagick widens 5 and 6 bits by
// bit replication (v << 3 | v >> 2, v << 2 | v >> 4), one off the tool's
// (v * 255 + max / 2) / max for 5-bit 3, 7, 24, 28 and 6-bit 11..15, 48..52;
// 4 bits it only shifts (15 gives 240, not 255: up to 15 off). Either way
// the top bits of its value are the stored value, so that is taken back and
// scaled as the tool must: an exact check, stricter than allowing 1 off.
std::uint8_t ToolChannel(std::uint8_t im, int bits) {
  if (bits == 8) return im;
  const std::uint32_t v = static_cast<std::uint32_t>(im) >> (8 - bits);
  const std::uint32_t max = (1u << bits) - 1;
  return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
}

// Appended piece by piece: g++ 12 warns (-Wrestrict, wrongly) on a literal
// put before a temporary string.
std::string Show(const Rgb& c) {
  std::string text = "(";
  text.append(std::to_string(c.r)).append(", ").append(std::to_string(c.g)).append(", ");
  return text.append(std::to_string(c.b)).append(")");
}

// ------------------------------------------------------------ the check

std::string WriteForm(const TempDir& dir, const Form& form) {
  const std::string source = dir / "source.bmp";
  WriteFile(source, Bmp24(kWidth, kHeight, Picture(form.source)));
  const std::string file = dir / (std::string(form.name) + ".bmp");
  std::vector<std::string> command{DRAVEX_CONVERT, source};
  command.insert(command.end(), form.options.begin(), form.options.end());
  command.push_back(form.prefix + file);
  const ProcessResult run = Run(command);
  EXPECT_EQ(run.exit_code, 0) << form.name << ": " << run.out;
  return file;
}

// Runs the tool on `file` and compares every cut-out with ImageMagick's
// decoding of the same file.
void CompareWithImageMagick(const TempDir& dir, const std::string& file, const Form& form) {
  const std::string decoded = dir / "decoded.rgb";
  const ProcessResult convert = Run({DRAVEX_CONVERT, file, "-depth", "8", "rgb:" + decoded});
  ASSERT_EQ(convert.exit_code, 0) << form.name << ": " << convert.out;
  const Bytes im = ReadFile(decoded);
  ASSERT_EQ(im.size(), static_cast<std::size_t>(kWidth) * kHeight * 3) << form.name;
  const auto im_at = [&](int x, int y) {
    const std::size_t p = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3;
    return Rgb{im[p], im[p + 1], im[p + 2]};
  };

  if (form.lossless) {
    // Our own setup: the form kept the source picture (no dithering, no lost
    // palette entry), so the comparison below sees its runs and colours.
    const PixelFn source = Picture(form.source);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        ASSERT_EQ(im_at(x, y), source(x, y))
            << form.name << ": ImageMagick changed the source at (" << x << ", " << y << ")";
      }
    }
  }

  const std::string skin = dir / "skin";
  const ProcessResult tool = Run({DRAVEX_EXE, file, skin});
  ASSERT_EQ(tool.exit_code, 0) << form.name << ": " << tool.out;
  EXPECT_EQ(tool.out, "") << form.name;

  std::size_t mismatches = 0;
  std::string first;
  for (const LayoutEntry& e : SkinLayout) {
    const std::vector<Rgb> pixels = ReadCutout(PieceFile(skin, e.Name), e.Width, e.Height);
    if (pixels.empty()) return;
    for (int y = 0; y < e.Height; ++y) {
      for (int x = 0; x < e.Width; ++x) {
        const Rgb got = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(e.Width) +
                               static_cast<std::size_t>(x)];
        const Rgb theirs = im_at(e.X + x, e.Y + y);
        const Rgb want{ToolChannel(theirs.r, form.channel_bits[0]),
                       ToolChannel(theirs.g, form.channel_bits[1]),
                       ToolChannel(theirs.b, form.channel_bits[2])};
        if (got == want) continue;
        if (mismatches++ == 0) {
          first = std::string(e.Name) + " (" + std::to_string(x) + ", " + std::to_string(y) +
                  "), template pixel (" + std::to_string(e.X + x) + ", " + std::to_string(e.Y + y) +
                  "): tool " + Show(got) + ", ImageMagick " + Show(theirs) + ", expected " +
                  Show(want);
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0u) << "The tool reads " << form.name << " (" << ImageMagickVersion()
                            << " wrote it) differently; first at " << first << "\nheader:\n"
                            << HeaderDump(ReadFile(file));
}

class WithImageMagick : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ImageMagickVersion().empty()) {
      GTEST_SKIP() << "ImageMagick is not installed (no working " DRAVEX_CONVERT
                      "; the Debian package is imagemagick): cross-check skipped";
    }
  }
};

class CrossCheck : public WithImageMagick, public ::testing::WithParamInterface<Form> {};

TEST_P(CrossCheck, ToolReadsTheFileAsImageMagickDoes) {
  const Form& form = GetParam();
  TempDir dir;
  const std::string file = WriteForm(dir, form);
  if (HasFailure()) return;
  const Bytes bytes = ReadFile(file);
  ExpectKind(bytes, form);
  if (HasFailure()) return;
  if (form.compression == 1) ExpectFlatAndVaryingStretches(bytes, form.name);
  CompareWithImageMagick(dir, file, form);
}

INSTANTIATE_TEST_SUITE_P(Forms, CrossCheck, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& info) {
                           return std::string(info.param.name);
                         });

// The distinct kinds of the table; a new row must be a kind of its own.
TEST(CrossCheckTable, EveryRowIsAKindOfItsOwn) {
  for (std::size_t i = 0; i < std::size(kForms); ++i) {
    for (std::size_t j = i + 1; j < std::size(kForms); ++j) {
      const Form& a = kForms[i];
      const Form& b = kForms[j];
      EXPECT_FALSE(a.header_size == b.header_size && a.bit_count == b.bit_count &&
                   a.compression == b.compression && a.masks == b.masks)
          << a.name << " and " << b.name;
    }
  }
}

// RLE4 is cross-checked as soon as ImageMagick writes it.
TEST_F(WithImageMagick, Rle4IsCrossCheckedIfImageMagickWritesIt) {
  const Form form{
      "Rle4", Source::kColours16, Palette(16, "RLE"), "BMP3:", 40, 4, 2, kNoMasks, k8Bits, true};
  TempDir dir;
  const std::string file = WriteForm(dir, form);
  if (HasFailure()) return;
  const Bytes bytes = ReadFile(file);
  const Header h = ReadHeader(bytes);
  if (h.bit_count != 4 || h.compression != 2) {
    GTEST_SKIP() << ImageMagickVersion()
                 << " writes no RLE4: asked for run-length compression of a 16-colour picture, it "
                    "wrote bit count "
                 << h.bit_count << ", compression " << h.compression;
  }
  ExpectKind(bytes, form);
  ExpectFlatAndVaryingStretches(bytes, form.name);
  CompareWithImageMagick(dir, file, form);
}

// ImageMagick's ordinary 8-bit form of the guide, run-length coded by
// Debian's 6.9, codes each 667-pixel row one pixel past its end. Those
// pixels lie outside the picture: check finds nothing, and every piece holds
// what ImageMagick itself decodes.
TEST_F(WithImageMagick, CheckFindsNothingInThePalettedGuide) {
  const Form form{"Rle8Guide", Source::kVaried, {}, "BMP3:", 40, 8, 1, kNoMasks, k8Bits, false};
  TempDir dir;
  const std::string file = dir / "p8.bmp";
  const ProcessResult convert = test::Run({DRAVEX_CONVERT, DRAVEX_GENERATED_GUIDE, "-colors", "256",
                                           "-type", "Palette", "BMP3:" + file});
  ASSERT_EQ(convert.exit_code, 0) << convert.out;
  const Bytes bytes = ReadFile(file);
  ASSERT_GE(bytes.size(), 54u);
  const Header h = ReadHeader(bytes);
  if (h.compression != 1) {
    GTEST_SKIP() << ImageMagickVersion() << " wrote the 256-colour guide with compression "
                 << h.compression << ", not run-length (1): nothing of run-length codes to check";
  }
  ExpectKind(bytes, form);
  if (HasFailure()) return;

  const ProcessResult check = test::Run({DRAVEX_KIT_EXE, "check", file});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_EQ(check.out.find("warning: "), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("\n" + std::string(kExpectedWholeCutVerdict) + "\n"), std::string::npos)
      << check.out;
  CompareWithImageMagick(dir, file, form);
}

}  // namespace
}  // namespace dravex::test
