// Photoshop files of the painted test picture as real writers save them,
// ImageMagick 6 and GIMP 2.10 in each form they write: the tool cuts each as
// psd-tools' reading of its raw channel data saved as a 24-bit BMP (the
// colours as stored, whatever the writer did to half-transparent pixels)
// and, where the writer keeps the colours it is given, as that picture
// itself. psd-tools must first say the file is the form its row means, so
// that no writer's choice quietly turns two rows into one.
//
// ImageMagick is given the picture as a PAM file, which it reads exactly;
// at 16 bits every low byte is one of its own, so that a reader rounding to
// 8 bits instead of taking the high byte differs in about half the samples.
// GIMP is given it as a PNG.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "tests/layered/layered_tools.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

// ------------------------------------------------------------ the pictures

enum class Source { kColour, kColourAlpha, kColour16, kColourAlpha16, kGrey, kGreyAlpha, kGrey16 };

std::uint16_t Grey(const Sample& s) {
  return static_cast<std::uint16_t>((2 * s[0] + 5 * s[1] + s[2]) / 8);
}

// A 16-bit sample of the 8-bit one: it as the high byte, a low byte of the
// place and channel.
std::uint16_t Wide(std::uint16_t high, int x, int y, int channel) {
  return static_cast<std::uint16_t>(high << 8 | ((x * 37 + y * 11 + channel * 101) & 0xFF));
}

SourcePicture PictureOf(Source source) {
  switch (source) {
    case Source::kColour: return PaintedPicture(false);
    case Source::kColourAlpha: return PaintedPicture(true);
    case Source::kColour16:
    case Source::kColourAlpha16:
      return {source == Source::kColour16 ? 3 : 4, 16, [](int x, int y) {
                const Sample s = Painted(x, y);
                return Sample{Wide(s[0], x, y, 0), Wide(s[1], x, y, 1), Wide(s[2], x, y, 2),
                              static_cast<std::uint16_t>(s[3] * 257)};
              }};
    case Source::kGrey:
    case Source::kGreyAlpha:
      return {source == Source::kGrey ? 1 : 2, 8, [](int x, int y) {
                const Sample s = Painted(x, y);
                const std::uint16_t v = Grey(s);
                return Sample{v, v, v, s[3]};
              }};
    case Source::kGrey16:
      return {1, 16, [](int x, int y) {
                const std::uint16_t v = Wide(Grey(Painted(x, y)), x, y, 0);
                return Sample{v, v, v, 65535};
              }};
  }
  return {};
}

// ------------------------------------------------------------ the forms

enum class Writer { kImageMagick, kGimp };

struct Form {
  const char* name;
  Writer writer;
  Source source;
  std::vector<std::string> options;  // ImageMagick's, between its input and its output;
                                     // GIMP's, a conversion of the image before the save
  std::string prefix;                // ImageMagick's, before the output's name
  std::string file;                  // the written file's name
  const char* described;             // what psd-tools says of it
  bool keeps_colours;                // it stores the colours it is given, alpha or not
  // ImageMagick's: layers of one flat colour behind the picture, which then
  // is the merged picture alone, none of them.
  int flat_layers = 0;
};

void PrintTo(const Form& form, std::ostream* os) { *os << form.name; }

Form Magick(const char* name, Source source, std::vector<std::string> options,
            const char* described, bool keeps_colours = true) {
  return {name, Writer::kImageMagick, source,    std::move(options),
          "",   "template.psd",       described, keeps_colours};
}
Form MagickPsb(const char* name, Source source, std::vector<std::string> options,
               const char* described) {
  return {name,   Writer::kImageMagick, source,    std::move(options),
          "PSB:", "template.psb",       described, true};
}
Form Gimp(const char* name, Source source, std::vector<std::string> conversion,
          const char* described, bool keeps_colours) {
  return {name, Writer::kGimp,  source,    std::move(conversion),
          "",   "template.psd", described, keeps_colours};
}

// Without -compress, ImageMagick keeps its input's compression: raw, for a
// PAM file. RLE is its name for PackBits.
const std::vector<std::string> kPackBits{"-compress", "RLE"};
const std::vector<std::string> kRaw{"-compress", "None"};
const std::vector<std::string> kPackBits16{"-compress", "RLE", "-depth", "16"};
const std::vector<std::string> kRaw16{"-compress", "None", "-depth", "16"};
const std::vector<std::string> kGrey{"-compress", "RLE", "-colorspace", "Gray"};
const std::vector<std::string> kGrey16{"-compress", "RLE", "-colorspace", "Gray", "-depth", "16"};
// ImageMagick's palette is Photoshop's Indexed mode; the picture has more
// than 256 colours, so the colours stored are ImageMagick's choice, and it
// drops alpha.
const std::vector<std::string> kPalette{"-compress", "RLE", "-type", "Palette"};

// GIMP's own conversions to 16 bits a sample, to grey and to a palette of
// at most 256 colours.
const std::vector<std::string> kGimpGrey{"(gimp-image-convert-grayscale image)"};
const std::vector<std::string> kGimp16{"(gimp-image-convert-precision image PRECISION-U16-GAMMA)"};
// A selection saved as a channel of the image, which GIMP writes as a
// further channel of the merged picture: not transparency, dropped.
const std::vector<std::string> kGimpSavedSelection{
    "(gimp-image-select-rectangle image CHANNEL-OP-REPLACE 10 10 300 200) "
    "(gimp-selection-save image) (gimp-selection-none image)"};
const std::vector<std::string> kGimpIndexed{
    "(gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 256 FALSE "
    "FALSE \"\")"};

// The picture, then layers of one flat colour, unlike it everywhere.
Form MagickLayers(const char* name, int layers, const char* described) {
  Form form = Magick(name, Source::kColourAlpha, kPackBits, described);
  form.flat_layers = layers;
  return form;
}

const Form kForms[] = {
    Magick("MagickPackBits", Source::kColour, kPackBits,
           "PSD, RGB, 8 bits, 3 channels, PackBits, layer count 1, no version info"),
    Magick("MagickPackBitsAlpha", Source::kColourAlpha, kPackBits,
           "PSD, RGB, 8 bits, 4 channels, PackBits, layer count -1, no version info"),
    Magick("MagickRaw", Source::kColour, kRaw,
           "PSD, RGB, 8 bits, 3 channels, raw, layer count 1, no version info"),
    Magick("MagickRawAlpha", Source::kColourAlpha, kRaw,
           "PSD, RGB, 8 bits, 4 channels, raw, layer count -1, no version info"),
    Magick("Magick16", Source::kColour16, kPackBits16,
           "PSD, RGB, 16 bits, 3 channels, PackBits, layer count 1, no version info"),
    Magick("Magick16Alpha", Source::kColourAlpha16, kPackBits16,
           "PSD, RGB, 16 bits, 4 channels, PackBits, layer count -1, no version info"),
    Magick("Magick16Raw", Source::kColour16, kRaw16,
           "PSD, RGB, 16 bits, 3 channels, raw, layer count 1, no version info"),
    Magick("MagickGrey", Source::kGrey, kGrey,
           "PSD, Grayscale, 8 bits, 1 channels, PackBits, layer count 1, no version info"),
    Magick("MagickGreyAlpha", Source::kGreyAlpha, kGrey,
           "PSD, Grayscale, 8 bits, 2 channels, PackBits, layer count -1, no version info"),
    Magick("MagickGrey16", Source::kGrey16, kGrey16,
           "PSD, Grayscale, 16 bits, 1 channels, PackBits, layer count 1, no version info"),
    Magick("MagickPalette", Source::kColour, kPalette,
           "PSD, Indexed, 8 bits, 1 channels, PackBits, layer count 1, no version info", false),
    Magick("MagickPaletteAlpha", Source::kColourAlpha, kPalette,
           "PSD, Indexed, 8 bits, 1 channels, PackBits, layer count 1, no version info", false),
    MagickLayers("MagickLayers", 40,
                 "PSD, RGB, 8 bits, 4 channels, PackBits, layer count -40, no version info"),
    MagickPsb("MagickPsb", Source::kColour, kPackBits,
              "PSB, RGB, 8 bits, 3 channels, PackBits, layer count 1, no version info"),
    MagickPsb("MagickPsbAlpha", Source::kColourAlpha, kPackBits,
              "PSB, RGB, 8 bits, 4 channels, PackBits, layer count -1, no version info"),
    MagickPsb("MagickPsbRaw", Source::kColourAlpha, kRaw,
              "PSB, RGB, 8 bits, 4 channels, raw, layer count -1, no version info"),
    MagickPsb("MagickPsb16", Source::kColourAlpha16, kPackBits16,
              "PSB, RGB, 16 bits, 4 channels, PackBits, layer count -1, no version info"),
    Gimp("GimpPackBits", Source::kColour, {},
         "PSD, RGB, 8 bits, 3 channels, PackBits, layer count 1, no version info", true),
    // GIMP stores half-transparent pixels matted with white.
    Gimp("GimpPackBitsAlpha", Source::kColourAlpha, {},
         "PSD, RGB, 8 bits, 4 channels, PackBits, layer count -1, no version info", false),
    Gimp("GimpSavedSelection", Source::kColour, kGimpSavedSelection,
         "PSD, RGB, 8 bits, 4 channels, PackBits, layer count 1, no version info", true),
    Gimp("GimpSavedSelectionAlpha", Source::kColourAlpha, kGimpSavedSelection,
         "PSD, RGB, 8 bits, 5 channels, PackBits, layer count -1, no version info", false),
    Gimp("Gimp16Alpha", Source::kColourAlpha, kGimp16,
         "PSD, RGB, 16 bits, 4 channels, PackBits, layer count -1, no version info", false),
    Gimp("GimpGreyAlpha", Source::kColourAlpha, kGimpGrey,
         "PSD, Grayscale, 8 bits, 2 channels, PackBits, layer count -1, no version info", false),
    // GIMP writes no layers of an indexed image.
    Gimp("GimpIndexedAlpha", Source::kColourAlpha, kGimpIndexed,
         "PSD, Indexed, 8 bits, 1 channels, PackBits, layer count 0, no version info", false),
};

// ------------------------------------------------------------ the writers

const std::string& GimpMissing() {
  static const std::string reason =
      ProgramMissing(DRAVEX_GIMP, "--version", "GNU Image Manipulation Program", "GIMP", "gimp");
  return reason;
}

// GIMP in batch mode, its settings in a home of the test's own: the PNG
// loaded, converted as `conversion` says, and saved as PSD with PackBits
// (compression 1). A second batch command quits should the first fail, so
// that GIMP never waits for more.
ProcessResult RunGimp(const TempDir& dir, const std::vector<std::string>& conversion,
                      const std::string& png, const std::string& psd) {
  const std::string home = dir / "home";
  std::filesystem::create_directories(home);
  const std::string script = "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"" + png +
                             "\" \"" + png + "\")))) " + (conversion.empty() ? "" : conversion[0]) +
                             " (file-psd-save RUN-NONINTERACTIVE image "
                             "(car (gimp-image-get-active-layer image)) \"" +
                             psd + "\" \"" + psd + "\" 1 0))";
  ProcessOptions options;
  options.stderr_into_out = true;
  options.stdin_null = true;
  // Runs side by side share no settings, whatever the caller's environment.
  options.environment = {{"HOME", home},
                         {"XDG_CONFIG_HOME", home + "/.config"},
                         {"XDG_CACHE_HOME", home + "/.cache"},
                         {"XDG_DATA_HOME", home + "/.local/share"}};
  return RunProcess({DRAVEX_GIMP, "-i", "-b", script, "-b", "(gimp-quit 0)"}, options);
}

class Written : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    const Form& form = GetParam();
    const std::string& missing =
        form.writer == Writer::kGimp ? GimpMissing() : ImageMagickMissing();
    if (!missing.empty()) GTEST_SKIP() << missing << ": " << form.name << " is not written";
    if (!form.keeps_colours && !DecoderMissing().empty()) {
      GTEST_SKIP() << DecoderMissing() << ": " << form.name << " has nothing to be compared with";
    }
  }
};

TEST_P(Written, CutAsDecodedAndAsGiven) {
  const Form& form = GetParam();
  TempDir dir;
  const SourcePicture picture = PictureOf(form.source);
  const std::string file = dir / form.file;
  if (form.writer == Writer::kGimp) {
    const std::string png = dir / "source.png";
    WriteFile(png, PaintedPng(picture.channels == 4));
    const ProcessResult run = RunGimp(dir, form.options, png, file);
    ASSERT_EQ(run.exit_code, 0) << form.name << ": " << run.out;
  } else {
    const std::string pam = dir / "source.pam";
    WriteFile(pam, Pam(picture));
    std::vector<std::string> command{DRAVEX_CONVERT, pam};
    if (form.flat_layers > 0) {
      const std::string flat = dir / "flat.pam";
      WriteFile(flat, Pam({4, 8, [](int, int) { return Sample{7, 250, 93, 255}; }}));
      command.insert(command.end(), static_cast<std::size_t>(form.flat_layers), flat);
    }
    command.insert(command.end(), form.options.begin(), form.options.end());
    command.push_back(form.prefix + file);
    const ProcessResult run = test::Run(command);
    ASSERT_EQ(run.exit_code, 0) << form.name << ": " << run.out;
  }
  ASSERT_TRUE(Exists(file)) << form.name << ": nothing written";

  if (form.keeps_colours) {
    const std::string given = dir / "given.bmp";
    WriteFile(given, Bmp24(kTemplateWidth, kTemplateHeight, Colours(picture)));
    ExpectCutAs(dir, std::string(form.name) + ".given", file, given, "the picture given");
  }
  if (!DecoderMissing().empty()) {
    GTEST_SKIP() << DecoderMissing() << ": " << form.name
                 << " was compared with the picture given alone";
  }
  const std::string decoded = dir / "decoded.bmp";
  ASSERT_EQ(Decode(file, decoded), form.described) << form.name;
  ExpectCutAs(dir, std::string(form.name) + ".decoded", file, decoded, "psd-tools' reading");
}

INSTANTIATE_TEST_SUITE_P(Forms, Written, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& info) {
                           return std::string(info.param.name);
                         });

// A writer's rows are each a form of their own.
TEST(WrittenTable, EveryRowIsAFormOfItsOwn) {
  for (std::size_t i = 0; i < std::size(kForms); ++i) {
    for (std::size_t j = i + 1; j < std::size(kForms); ++j) {
      const Form& a = kForms[i];
      const Form& b = kForms[j];
      EXPECT_FALSE(a.writer == b.writer && a.source == b.source && a.options == b.options &&
                   a.prefix == b.prefix && a.flat_layers == b.flat_layers)
          << a.name << " and " << b.name;
    }
  }
}

}  // namespace
}  // namespace dravex::test
