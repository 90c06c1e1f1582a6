// Templates saved as PNG by real writers, Pillow and ImageMagick 6, in each
// form they write, cut exactly as the same picture saved as a BMP: the tool's
// 198 files from the PNG are byte for byte those from its BMP twin. Each
// written file's header must be the form its row means, so that no writer's
// choice quietly turns two rows into one.
//
// Pillow writes both files itself from one picture in memory
// (tests/png/pillow_write.py), so its conversions to grey or to a palette
// cannot part them. ImageMagick is given a picture of ours at 8 or 16 bits
// a sample (a PAM file, which it reads exactly) and the twin is that
// picture, for 16 bits the high byte of each sample, never ImageMagick's own
// conversion to 8 bits, which rounds.
#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "tests/png/png_tools.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

constexpr int kWidth = kTemplateWidth;
constexpr int kHeight = kTemplateHeight;

// ------------------------------------------------------------ the pictures

std::uint32_t Hash(int x, int y) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

std::uint8_t U8(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

// The guide, smooth gradients and noise side by side, in tiles small enough
// that every cut-out holds several: flat stretches, slopes and rows that
// share nothing with the row above, so that each filter type pays somewhere.
Rgb Base(int x, int y) {
  switch ((x / 23 + y / 17) % 3) {
    case 0: return GuidePixel(x, y);
    case 1:
      return {U8(static_cast<std::uint32_t>(x * 255 / (kWidth - 1))),
              U8(static_cast<std::uint32_t>(y * 255 / (kHeight - 1))),
              U8(static_cast<std::uint32_t>(x + 2 * y))};
    default: {
      const std::uint32_t h = Hash(x, y);
      return {U8(h), U8(h >> 8), U8(h >> 16)};
    }
  }
}

std::uint8_t Grey(int x, int y) {
  const Rgb c = Base(x, y);
  return static_cast<std::uint8_t>((2 * c.r + 5 * c.g + c.b) / 8);
}

// Alpha in long runs of 0 and of full opacity beside every other value,
// unrelated to the colours, which the reader must keep whatever the alpha.
std::uint16_t Alpha(int x, int y, std::uint16_t max) {
  switch ((x / 7 + y / 5) % 3) {
    case 0: return 0;
    case 1: return max;
    default: return static_cast<std::uint16_t>(Hash(y, x) % (max + 1u));
  }
}

// A low byte of its own in every sample: rounding to 8 bits would differ
// from the high byte in about half of them.
std::uint16_t Wide(std::uint8_t high, int x, int y, int channel) {
  return static_cast<std::uint16_t>(high << 8 | U8(Hash(x + 1000 * channel, y) >> 24));
}

// Colour i of a palette: the three channels are each a bijection of 0..255,
// so up to 256 entries are all distinct, and none is grey.
Rgb PaletteColour(std::uint32_t i) { return {U8(i * 37 + 11), U8(i * 101 + 60), U8(i * 59 + 200)}; }

// At most `colours` colours: flat tiles beside tiles of an index of its own
// in every pixel.
Rgb FewColours(int x, int y, std::uint32_t colours) {
  const bool flat = (x / 29 + y / 11) % 2 == 0;
  return PaletteColour((flat ? Hash(x / 29, y / 11) : Hash(x, y)) % colours);
}

// A grey of `bits` bits a sample, widened to 8 as the format widens it.
std::uint8_t GreyLevels(int x, int y, int bits) {
  const unsigned level = Grey(x, y) >> (8 - bits);
  return static_cast<std::uint8_t>(level * 255 / ((1u << bits) - 1));
}

Sample Grey8(std::uint8_t v, std::uint16_t alpha = 255) { return {v, v, v, alpha}; }

enum class Source {
  kColour,
  kColourAlpha,
  kColour16,
  kColourAlpha16,
  kGrey,
  kGreyAlpha,
  kGrey16,
  kGreyAlpha16,
  kGrey4Bits,
  kGrey2Bits,
  kGrey1Bit,
  kColours2,
  kColours4,
  kColours16,
  kColours256,
};

SourcePicture PictureOf(Source source) {
  switch (source) {
    case Source::kColour:
      return {3, 8, [](int x, int y) {
                const Rgb c = Base(x, y);
                return Sample{c.r, c.g, c.b, 255};
              }};
    case Source::kColourAlpha:
      return {4, 8, [](int x, int y) {
                const Rgb c = Base(x, y);
                return Sample{c.r, c.g, c.b, Alpha(x, y, 255)};
              }};
    case Source::kColour16:
    case Source::kColourAlpha16:
      return {source == Source::kColour16 ? 3 : 4, 16, [](int x, int y) {
                const Rgb c = Base(x, y);
                return Sample{Wide(c.r, x, y, 0), Wide(c.g, x, y, 1), Wide(c.b, x, y, 2),
                              Alpha(x, y, 65535)};
              }};
    case Source::kGrey: return {1, 8, [](int x, int y) { return Grey8(Grey(x, y)); }};
    case Source::kGreyAlpha:
      return {2, 8, [](int x, int y) { return Grey8(Grey(x, y), Alpha(x, y, 255)); }};
    case Source::kGrey16:
    case Source::kGreyAlpha16:
      return {source == Source::kGrey16 ? 1 : 2, 16, [](int x, int y) {
                const std::uint16_t v = Wide(Grey(x, y), x, y, 0);
                return Sample{v, v, v, Alpha(x, y, 65535)};
              }};
    case Source::kGrey4Bits: return {1, 8, [](int x, int y) { return Grey8(GreyLevels(x, y, 4)); }};
    case Source::kGrey2Bits: return {1, 8, [](int x, int y) { return Grey8(GreyLevels(x, y, 2)); }};
    case Source::kGrey1Bit: return {1, 8, [](int x, int y) { return Grey8(GreyLevels(x, y, 1)); }};
    case Source::kColours2:
    case Source::kColours4:
    case Source::kColours16:
    case Source::kColours256: {
      const std::uint32_t colours = source == Source::kColours2    ? 2
                                    : source == Source::kColours4  ? 4
                                    : source == Source::kColours16 ? 16
                                                                   : 256;
      return {3, 8, [colours](int x, int y) {
                const Rgb c = FewColours(x, y, colours);
                return Sample{c.r, c.g, c.b, 255};
              }};
    }
  }
  return {};
}

// ------------------------------------------------------------ the forms

enum class Writer { kPillow, kImageMagick };

struct Form {
  const char* name;
  Writer writer;
  // Pillow: the form's name in pillow_write.py, whose source is always the
  // colour picture. ImageMagick: the picture it is given, the options
  // between it and the written file, and the file's prefix.
  const char* pillow_form;
  Source source;
  std::vector<std::string> options;
  std::string prefix;
  // What the written file's header must say.
  int bit_depth, colour_type, interlace;
};

void PrintTo(const Form& form, std::ostream* os) { *os << form.name; }

std::vector<std::string> Defines(int colour_type, int bit_depth, bool interlaced = false) {
  std::vector<std::string> o{"-define", "png:color-type=" + std::to_string(colour_type), "-define",
                             "png:bit-depth=" + std::to_string(bit_depth)};
  if (interlaced) o.insert(o.end(), {"-interlace", "PNG"});
  return o;
}
const std::vector<std::string> kInterlaced{"-interlace", "PNG"};
// ImageMagick writes a palette only of an image it holds as one, and adds
// the background colour of its bKGD chunk to the palette, which would need
// one bit more than the picture's colours.
std::vector<std::string> PaletteDefines(int bit_depth, bool interlaced = false) {
  std::vector<std::string> o{"-type", "Palette", "-define", "png:exclude-chunk=bKGD"};
  const std::vector<std::string> defines = Defines(3, bit_depth, interlaced);
  o.insert(o.end(), defines.begin(), defines.end());
  return o;
}

Form Pillow(const char* name, const char* form, int bit_depth, int colour_type) {
  return {name, Writer::kPillow, form, Source::kColour, {}, "", bit_depth, colour_type, 0};
}
Form Magick(const char* name, Source source, std::vector<std::string> options, const char* prefix,
            int bit_depth, int colour_type, int interlace = 0) {
  return {name,      Writer::kImageMagick, "",       source, std::move(options), prefix,
          bit_depth, colour_type,          interlace};
}

// Colour types: 0 grey, 2 colour, 3 palette, 4 grey and alpha, 6 colour and
// alpha.
const Form kForms[] = {
    Pillow("PillowRgb", "rgb", 8, 2),
    Pillow("PillowRgba", "rgba", 8, 6),
    Pillow("PillowGrey", "grey", 8, 0),
    Pillow("PillowGreyAlpha", "grey_alpha", 8, 4),
    Pillow("PillowGrey16", "grey16", 16, 0),
    Pillow("PillowBilevel", "bilevel", 1, 0),
    Pillow("PillowPalette1", "palette1", 1, 3),
    Pillow("PillowPalette2", "palette2", 2, 3),
    Pillow("PillowPalette4", "palette4", 4, 3),
    Pillow("PillowPalette8", "palette8", 8, 3),
    Magick("MagickPng24", Source::kColour, {}, "PNG24:", 8, 2),
    Magick("MagickPng32", Source::kColourAlpha, {}, "PNG32:", 8, 6),
    Magick("MagickPng48", Source::kColour16, {}, "PNG48:", 16, 2),
    Magick("MagickPng64", Source::kColourAlpha16, {}, "PNG64:", 16, 6),
    Magick("MagickPng8", Source::kColours256, {}, "PNG8:", 8, 3),
    Magick("MagickInterlaced", Source::kColour, kInterlaced, "PNG24:", 8, 2, 1),
    Magick("MagickInterlacedAlpha", Source::kColourAlpha, kInterlaced, "PNG32:", 8, 6, 1),
    Magick("MagickRgb16Interlaced", Source::kColour16, Defines(2, 16, true), "PNG:", 16, 2, 1),
    Magick("MagickRgba16Interlaced", Source::kColourAlpha16, Defines(6, 16, true), "PNG:", 16, 6,
           1),
    Magick("MagickGrey", Source::kGrey, Defines(0, 8), "PNG:", 8, 0),
    Magick("MagickGrey16", Source::kGrey16, Defines(0, 16), "PNG:", 16, 0),
    Magick("MagickGrey4", Source::kGrey4Bits, Defines(0, 4), "PNG:", 4, 0),
    Magick("MagickGrey2", Source::kGrey2Bits, Defines(0, 2), "PNG:", 2, 0),
    Magick("MagickGrey1", Source::kGrey1Bit, Defines(0, 1), "PNG:", 1, 0),
    Magick("MagickGrey2Interlaced", Source::kGrey2Bits, Defines(0, 2, true), "PNG:", 2, 0, 1),
    Magick("MagickGreyAlpha", Source::kGreyAlpha, Defines(4, 8), "PNG:", 8, 4),
    Magick("MagickGreyAlpha16", Source::kGreyAlpha16, Defines(4, 16), "PNG:", 16, 4),
    Magick("MagickPalette1", Source::kColours2, PaletteDefines(1), "PNG:", 1, 3),
    Magick("MagickPalette2", Source::kColours4, PaletteDefines(2), "PNG:", 2, 3),
    Magick("MagickPalette4", Source::kColours16, PaletteDefines(4), "PNG:", 4, 3),
    Magick("MagickPalette4Interlaced", Source::kColours16, PaletteDefines(4, true), "PNG:", 4, 3,
           1),
    Magick("MagickPalette8", Source::kColours256, PaletteDefines(8), "PNG:", 8, 3),
};

// ------------------------------------------------------------ the check

// Writes the form's PNG and its BMP twin into `dir`.
void WriteForm(const TempDir& dir, const Form& form, const std::string& png,
               const std::string& twin) {
  if (form.writer == Writer::kPillow) {
    const std::string source = dir / "source.bmp";
    WriteFile(source, Bmp24(kWidth, kHeight, Colours(PictureOf(Source::kColour))));
    const ProcessResult run = RunScript("pillow_write.py", {form.pillow_form, source, png, twin});
    EXPECT_EQ(run.exit_code, 0) << form.name << ": " << run.out;
    return;
  }
  const SourcePicture picture = PictureOf(form.source);
  const std::string source = dir / "source.pam";
  WriteFile(source, Pam(picture));
  WriteFile(twin, Bmp24(kWidth, kHeight, Colours(picture)));
  std::vector<std::string> command{DRAVEX_CONVERT, source};
  command.insert(command.end(), form.options.begin(), form.options.end());
  command.push_back(form.prefix + png);
  const ProcessResult run = Run(command);
  EXPECT_EQ(run.exit_code, 0) << form.name << ": " << run.out;
}

// Pillow's value of one template pixel of the PNG, for a failure's text.
std::string PillowsPixel(const TempDir& dir, const std::string& png, int x, int y) {
  if (!PillowMissing().empty()) return "";
  const std::string out = dir / "pillow.rgb";
  if (RunScript("pillow_pixels.py", {png, out}).exit_code != 0) return ", Pillow refuses the PNG";
  const Bytes rgb = ReadFile(out);
  const std::string size = std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n";
  const std::size_t p =
      size.size() + (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3;
  if (rgb.size() < p + 3) return ", Pillow's decoding is short";
  return ", Pillow's " + Show({rgb[p], rgb[p + 1], rgb[p + 2]});
}

// The tool's 198 files from the PNG against those from the twin; the first
// differing file's first differing pixel is reported.
void ExpectSameCut(const TempDir& dir, const Form& form, const std::string& png,
                   const std::string& twin) {
  const std::string from_png = dir / "from_png", from_bmp = dir / "from_bmp";
  const ProcessResult cut_png = RunProcess({DRAVEX_EXE, png, from_png});
  ASSERT_EQ(cut_png.exit_code, 0) << form.name << ": " << cut_png.out;
  EXPECT_EQ(cut_png.out, "") << form.name;
  const ProcessResult cut_bmp = RunProcess({DRAVEX_EXE, twin, from_bmp});
  ASSERT_EQ(cut_bmp.exit_code, 0) << form.name << " (the BMP twin): " << cut_bmp.out;

  const CutDifference d = CompareCuts(from_png, from_bmp, "the PNG", "the BMP");
  std::string first = d.first;
  if (d.x >= 0) first.append(PillowsPixel(dir, png, d.x, d.y));
  EXPECT_EQ(d.files, 0u) << form.name << " (" << Describe(ReadPngHeader(ReadFile(png)))
                         << ") is cut unlike its BMP twin in " << d.files << " files; the first, "
                         << first;
}

class Written : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    const Form& form = GetParam();
    const std::string& missing =
        form.writer == Writer::kPillow ? PillowMissing() : ImageMagickMissing();
    if (!missing.empty()) GTEST_SKIP() << missing << ": " << form.name << " is not written";
  }
};

TEST_P(Written, CutAsItsBmpTwin) {
  const Form& form = GetParam();
  TempDir dir;
  const std::string png = dir / "template.png", twin = dir / "twin.bmp";
  WriteForm(dir, form, png, twin);
  if (HasFailure()) return;

  const PngHeader header = ReadPngHeader(ReadFile(png));
  const std::string meant = std::to_string(form.bit_depth) + "-bit, colour type " +
                            std::to_string(form.colour_type) +
                            (form.interlace ? ", interlaced" : "");
  ASSERT_TRUE(header.found) << form.name;
  EXPECT_EQ(header.width, static_cast<std::uint32_t>(kWidth)) << form.name;
  EXPECT_EQ(header.height, static_cast<std::uint32_t>(kHeight)) << form.name;
  EXPECT_EQ(header.bit_depth, form.bit_depth) << form.name << " is not " << meant;
  EXPECT_EQ(header.colour_type, form.colour_type) << form.name << " is not " << meant;
  EXPECT_EQ(header.interlace, form.interlace) << form.name << " is not " << meant;
  if (HasFailure()) return;

  ExpectSameCut(dir, form, png, twin);
}

INSTANTIATE_TEST_SUITE_P(Forms, Written, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& info) {
                           return std::string(info.param.name);
                         });

// A writer's rows are each a form of their own.
TEST(WrittenTable, EveryRowOfAWriterIsAFormOfItsOwn) {
  for (std::size_t i = 0; i < std::size(kForms); ++i) {
    for (std::size_t j = i + 1; j < std::size(kForms); ++j) {
      const Form& a = kForms[i];
      const Form& b = kForms[j];
      EXPECT_FALSE(a.writer == b.writer && a.bit_depth == b.bit_depth &&
                   a.colour_type == b.colour_type && a.interlace == b.interlace &&
                   a.prefix == b.prefix)
          << a.name << " and " << b.name;
    }
  }
}

}  // namespace
}  // namespace dravex::test
