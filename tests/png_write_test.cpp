// The PNG pictures the kit writes: the encoder's files taken apart by the
// tests' own decoder, and the built dravex-kit's PNG pictures read back by
// an independent one, Pillow, to exactly the pixels (and the alpha) meant.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "bitmap/png_writer.h"
#include "kit/commands/output.h"
#include "kit/render/guide.h"
#include "platform/errors.h"
#include "support/expected_texts.h"
#include "support/png_file.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool BeginsWith(const Bytes& bytes, const void* start, std::size_t size) {
  return bytes.size() >= size && std::memcmp(bytes.data(), start, size) == 0;
}

// ------------------------------------------------- the encoder, taken apart
// (support/png_file.h)

Bytes SavedBytes(const auto& picture) {
  Bytes bytes;
  SavePngToSink(picture, [&](const std::uint8_t* data, std::size_t size) {
    bytes.insert(bytes.end(), data, data + size);
  });
  return bytes;
}

std::uint8_t Noise(int x, int y, int channel) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                    static_cast<std::uint32_t>(y) * 0x85EBCA77u ^
                    static_cast<std::uint32_t>(channel) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<std::uint8_t>(h);
}

// Pictures that make the encoder choose each filter somewhere: flat runs,
// gradients across and down, noise.
std::uint8_t Sample(int x, int y, int channel) {
  switch ((x / 7 + y / 5) % 4) {
    case 0: return static_cast<std::uint8_t>(40 * channel + 3);
    case 1: return static_cast<std::uint8_t>(x * 5 + channel);
    case 2: return static_cast<std::uint8_t>(y * 3 + x + channel * 50);
    default: return Noise(x, y, channel);
  }
}

// Whole rows that one filter suits best each, in a picture 97 pixels wide:
// zero (none: on a tie the first filter is taken), then rows in which each
// pixel is the average of the one to its left and the one above (average,
// which then predicts all but the first pixel), then the mixed sample.
std::uint8_t Banded(int x, int y, int channel) {
  constexpr int kWidth = 97, kAveraged = 30;
  static const std::vector<std::uint8_t> averaged = [] {
    std::vector<std::uint8_t> v(kWidth * kAveraged * 3);
    const auto at = [](int x, int y, int c) { return (y * kWidth + x) * 3 + c; };
    for (int y = 10; y < kAveraged; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        for (int c = 0; c < 3; ++c) {
          v[at(x, y, c)] =
              y == 10 || x == 0
                  ? Noise(x, y, c)
                  : static_cast<std::uint8_t>((v[at(x - 1, y, c)] + v[at(x, y - 1, c)]) / 2);
        }
      }
    }
    return v;
  }();
  if (y < kAveraged && x < kWidth && channel < 3) return averaged[(y * kWidth + x) * 3 + channel];
  return Sample(x, y, channel);
}

struct EncoderCase {
  const char* name;
  int width, height;
  bool alpha;
  std::uint8_t (*sample)(int x, int y, int channel);
};

class PngEncoder : public ::testing::TestWithParam<EncoderCase> {};

// Each picture comes back from its file byte for byte; the noise spans
// several IDAT chunks.
TEST_P(PngEncoder, FileInflatesToThePicture) {
  const EncoderCase& c = GetParam();
  const auto at = [&](int x, int y) -> Colour {
    return {c.sample(x, y, 0), c.sample(x, y, 1), c.sample(x, y, 2)};
  };
  Bytes expected;
  Bytes file;
  if (c.alpha) {
    RgbaPicture picture(c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        picture.Set(x, y, at(x, y), c.sample(x, y, 3));
        const Colour p = at(x, y);
        expected.insert(expected.end(), {p.r, p.g, p.b, c.sample(x, y, 3)});
      }
    }
    file = SavedBytes(picture);
  } else {
    const TBitmap image = Picture(c.width, c.height, at);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const Colour p = at(x, y);
        expected.insert(expected.end(), {p.r, p.g, p.b});
      }
    }
    file = SavedBytes(image);
  }
  const PngFile d = DecodePng(file);
  ASSERT_EQ(d.fault, "");
  EXPECT_EQ(d.width, static_cast<std::uint32_t>(c.width));
  EXPECT_EQ(d.height, static_cast<std::uint32_t>(c.height));
  EXPECT_EQ(d.bit_depth, 8);
  EXPECT_EQ(d.colour_type, c.alpha ? 6 : 2);
  EXPECT_EQ(d.interlace, 0);
  ASSERT_GE(d.chunks.size(), 3u);
  EXPECT_EQ(d.chunks.front(), "IHDR");
  EXPECT_EQ(d.chunks.back(), "IEND");
  EXPECT_EQ(std::count(d.chunks.begin(), d.chunks.end(), "IDAT"),
            static_cast<long>(d.chunks.size() - 2));
  EXPECT_TRUE(d.pixels == expected) << "the pixels differ";
  if (std::string(c.name) == "noise") {
    EXPECT_GT(d.chunks.size(), 3u) << "one IDAT only";
  }
}

constexpr EncoderCase kEncoderCases[] = {
    {"one_pixel", 1, 1, false, Sample},    {"one_pixel_alpha", 1, 1, true, Sample},
    {"odd_widths", 5, 3, false, Sample},   {"mixed", 97, 61, false, Sample},
    {"mixed_alpha", 97, 61, true, Sample}, {"noise", 300, 100, false, Noise},
};
INSTANTIATE_TEST_SUITE_P(Pictures, PngEncoder, ::testing::ValuesIn(kEncoderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every filter is chosen somewhere, so that each one's arithmetic is checked.
TEST(PngEncoderFilters, EveryFilterIsUsedAndRight) {
  const TBitmap image = Picture(97, 61, [](int x, int y) -> Colour {
    return {Banded(x, y, 0), Banded(x, y, 1), Banded(x, y, 2)};
  });
  const PngFile d = DecodePng(SavedBytes(image));
  ASSERT_EQ(d.fault, "");
  EXPECT_EQ(d.filters, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST(PngEncoderRefusals, NoPixelsNoFileAndNoFileReplacedUnlessAsked) {
  TempDir dir;
  EXPECT_THROW(SavePng(TBitmap(), dir / "empty.png", true), EInvalidGraphic);
  EXPECT_THROW(RgbaPicture(0, 1), EInvalidGraphic);
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{});

  const TBitmap image = Picture(3, 2, PositionColour);
  const Bytes old(10, 0x55);
  WriteFile(dir / "old.png", old);
  EXPECT_THROW(SavePng(image, dir / "old.png", false), EFExistsError);
  EXPECT_EQ(ReadFile(dir / "old.png"), old);
  SavePng(image, dir / "old.png", true);
  EXPECT_EQ(ReadFile(dir / "old.png"), SavedBytes(image));
  SavePng(image, dir / "new.png", false);
  EXPECT_EQ(ReadFile(dir / "new.png"), SavedBytes(image));
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"new.png", "old.png"}));
}

// --------------------------------------------------------- the name's rule

TEST(PngNames, OnlyANameEndingInPngInAnyCaseGetsOne) {
  struct Case {
    const char* path;
    bool png;
  } const cases[] = {
      {"a.png", true},   {"A.PNG", true},   {"a.Png", true},   {"dir.bmp/a.pNg", true},
      {".png", true},    {"png", false},    {"a.bmp", false},  {"a.png.bmp", false},
      {"apng", false},   {"a.pngx", false}, {"a.png ", false}, {"", false},
      {"a.html", false}, {"a.jpg", false},
  };
  for (const Case& c : cases) EXPECT_EQ(kit::IsPngPath(c.path), c.png) << c.path;
}

// ------------------------------------------------------ the kit's pictures

ProcessResult Kit(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), DRAVEX_KIT_EXE);
  ProcessOptions options;
  options.unfitted = true;  // the kit's lines as said
  return RunProcess(arguments, options);
}

// A picture as Pillow decodes it: its format and mode as Pillow names them,
// its size, and its pixels, top row first, in the mode's channels.
struct Pillowed {
  std::string format, mode;
  int width = 0, height = 0;
  Bytes pixels;
};

constexpr const char* kPillowScript =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1])\n"
    "im.load()\n"
    "print(im.format, im.mode, im.size[0], im.size[1])\n"
    "open(sys.argv[2], 'wb').write(im.tobytes())\n";

// Why Pillow cannot be used here; empty when it can.
const std::string& PillowMissing() {
  static const std::string missing = []() -> std::string {
    if (std::string(DRAVEX_PYTHON3).empty()) return "python3 not found (Debian package python3)";
    const ProcessResult run = RunProcess({DRAVEX_PYTHON3, "-c", "import PIL.Image"});
    if (run.exit_code != 0) return "Pillow not found (Debian package python3-pil)";
    return "";
  }();
  return missing;
}

Pillowed ReadByPillow(const std::string& path) {
  Pillowed p;
  const std::string raw = path + ".raw";
  const ProcessResult run = RunProcess({DRAVEX_PYTHON3, "-c", kPillowScript, path, raw});
  EXPECT_EQ(run.exit_code, 0) << path << ": " << run.err;
  if (run.exit_code != 0) return p;
  std::istringstream words(run.out);
  words >> p.format >> p.mode >> p.width >> p.height;
  p.pixels = ReadFile(raw);
  fs::remove(raw);
  return p;
}

class KitPng : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PillowMissing().empty()) {
      GTEST_SKIP() << PillowMissing() << ": the PNG pictures are not read back";
    }
  }
  TempDir dir_;
};

// Every picture the kit writes, to a PNG's name in one letter case or
// another and to a BMP's: Pillow reads the PNG as an RGB picture with the
// pixels of the BMP.
TEST_F(KitPng, EachPictureIsThePixelsOfItsBmp) {
  const std::string t = dir_ / "t.bmp", skin = dir_ / "skin";
  WriteFile(t, Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
  ASSERT_EQ(Kit({"cut", t, skin}).exit_code, 0);
  // A problem, so that the pack's map marks a piece.
  fs::remove(skin + "/btn_ok.bmp");
  struct Case {
    const char* name;
    std::vector<std::string> png_run, bmp_run;
    std::string png, bmp;  // the pictures compared
  } const cases[] = {
      {"guide",
       {"guide", dir_ / "G.png"},
       {"guide", dir_ / "g.bmp"},
       dir_ / "G.png",
       dir_ / "g.bmp"},
      {"pack",
       {"pack", skin, dir_ / "P.PNG"},
       {"pack", skin, dir_ / "p.bmp"},
       dir_ / "P.PNG",
       dir_ / "p.bmp"},
      {"check --map",
       {"check", t, "--map", dir_ / "c.Png"},
       {"check", t, "--map", dir_ / "c.bmp"},
       dir_ / "c.Png",
       dir_ / "c.bmp"},
      {"pack --map",
       {"pack", skin, dir_ / "x1.bmp", "--map", dir_ / "m.png"},
       {"pack", skin, dir_ / "x2.bmp", "--map", dir_ / "m.bmp"},
       dir_ / "m.png",
       dir_ / "m.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult png_run = Kit(c.png_run), bmp_run = Kit(c.bmp_run);
    EXPECT_NE(png_run.exit_code, 1) << png_run.err;
    EXPECT_EQ(png_run.exit_code, bmp_run.exit_code) << png_run.err << bmp_run.err;
    EXPECT_TRUE(BeginsWith(ReadFile(c.png), kSignature, 8));
    EXPECT_TRUE(BeginsWith(ReadFile(c.bmp), "BM", 2));
    const Pillowed png = ReadByPillow(c.png), bmp = ReadByPillow(c.bmp);
    EXPECT_EQ(png.format, "PNG");
    EXPECT_EQ(png.mode, "RGB");
    EXPECT_EQ(bmp.format, "BMP");
    EXPECT_EQ(bmp.mode, "RGB");
    EXPECT_EQ(png.width, bmp.width);
    EXPECT_EQ(png.height, bmp.height);
    EXPECT_GE(png.height, kTemplateHeight);
    EXPECT_TRUE(png.pixels == bmp.pixels) << "the PNG's pixels are not the BMP's";
  }
}

// The overlay: what the guide draws at each pixel, found here from the
// layout (the piece the guide paints last there) and the label pixels, and
// compared with what Pillow reads, alpha and all, and with the guide's own
// colours as Pillow reads them from the guide written as a BMP.
TEST_F(KitPng, OverlayIsTheGuidesOutlinesAndNamesAlone) {
  const std::string o = dir_ / "o.png", g = dir_ / "g.bmp";
  const ProcessResult run = Kit({"guide", o, "--overlay"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  ASSERT_EQ(Kit({"guide", g}).exit_code, 0);
  const Pillowed overlay = ReadByPillow(o), guide = ReadByPillow(g);
  ASSERT_EQ(overlay.format, "PNG");
  ASSERT_EQ(overlay.mode, "RGBA");
  ASSERT_EQ(overlay.width, kTemplateWidth);
  ASSERT_EQ(overlay.height, kTemplateHeight);
  ASSERT_EQ(guide.pixels.size(), std::size_t{kTemplateWidth} * kTemplateHeight * 3);

  const auto at = [](int x, int y) { return static_cast<std::size_t>(y) * kTemplateWidth + x; };
  // Which piece the guide paints last at each pixel; -1 for the ground.
  std::vector<int> top(std::size_t{kTemplateWidth} * kTemplateHeight, -1);
  for (std::size_t index : PaintOrder()) {
    const LayoutEntry& e = SkinLayout[index];
    for (int y = e.Y; y < e.Y + e.Height; ++y) {
      for (int x = e.X; x < e.X + e.Width; ++x) top[at(x, y)] = static_cast<int>(index);
    }
  }
  std::vector<bool> letter(top.size());
  for (std::size_t index = 0; index < SkinLayout.size(); ++index) {
    for (const kit::LabelPixel& p : kit::LabelPixels(index)) letter[at(p.x, p.y)] = true;
  }
  const auto ringed = [&](int x, int y) {
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, kTemplateHeight - 1); ++ny) {
      for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, kTemplateWidth - 1); ++nx) {
        if (letter[at(nx, ny)]) return true;
      }
    }
    return false;
  };
  long mismatches = 0, letters = 0, edges = 0, lines = 0;
  std::string first;
  for (int y = 0; y < kTemplateHeight; ++y) {
    for (int x = 0; x < kTemplateWidth; ++x) {
      const std::uint8_t* guide_pixel = &guide.pixels[at(x, y) * 3];
      const Colour painted{guide_pixel[0], guide_pixel[1], guide_pixel[2]};
      Colour want{};
      int alpha = 255;
      if (letter[at(x, y)]) {
        want = {255, 255, 255};
        ++letters;
      } else if (ringed(x, y)) {
        want = {0, 0, 0};
        ++edges;
      } else if (top[at(x, y)] >= 0) {
        const LayoutEntry& e = SkinLayout[static_cast<std::size_t>(top[at(x, y)])];
        const bool thin = e.Width < 3 || e.Height < 3;
        const bool edge = x == e.X || y == e.Y || x == e.X + e.Width - 1 || y == e.Y + e.Height - 1;
        if (thin || edge) {
          want = painted;
          ++lines;
        } else {
          alpha = 0;
        }
      } else {
        alpha = 0;
      }
      const std::uint8_t* got = &overlay.pixels[at(x, y) * 4];
      const bool same = got[3] == alpha && (alpha == 0 || (Colour{got[0], got[1], got[2]} == want));
      if (same) continue;
      if (mismatches++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) +
                "): " + std::to_string(got[0]) + " " + std::to_string(got[1]) + " " +
                std::to_string(got[2]) + " alpha " + std::to_string(got[3]) + ", expected alpha " +
                std::to_string(alpha);
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "first at " << first;
  // The picture holds each of them, and mostly nothing.
  EXPECT_GT(letters, 1000);
  EXPECT_GT(edges, letters);
  EXPECT_GT(lines, 10000);
  EXPECT_LT(letters + edges + lines, long{kTemplateWidth} * kTemplateHeight / 4);
}

// ------------------------------------------------- names and refusals

class KitPictureNames : public ::testing::Test {
 protected:
  TempDir dir_;
};

// A name that does not end in .png gets the BMP it gets without PNG.
TEST_F(KitPictureNames, AnyOtherEndingGetsABmp) {
  ASSERT_EQ(Kit({"guide", dir_ / "g.bmp"}).exit_code, 0);
  const Bytes bmp = ReadFile(dir_ / "g.bmp");
  ASSERT_TRUE(BeginsWith(bmp, "BM", 2));
  for (const char* name : {"g.jpg", "g", "g.png.bmp", "g.pngx", "gpng"}) {
    const ProcessResult run = Kit({"guide", dir_ / name});
    EXPECT_EQ(run.exit_code, 0) << name << run.err;
    EXPECT_EQ(ReadFile(dir_ / name), bmp) << name;
  }
}

// --overlay with any name but a PNG's: one line, exit 1, nothing written,
// an existing file of that name left as it was, forced or not.
TEST_F(KitPictureNames, OverlayTakesOnlyAPngsName) {
  const Bytes old(12, 0x42);
  WriteFile(dir_ / "old.bmp", old);
  const std::string tail =
      " does not end in .png: --overlay writes a PNG picture, for its transparency, which a BMP "
      "has not; nothing written\n";
  struct Case {
    std::vector<std::string> line;
    std::string path;
  } const cases[] = {
      {{"guide", "--overlay", dir_ / "o.bmp"}, dir_ / "o.bmp"},
      {{"guide", dir_ / "o", "--overlay"}, dir_ / "o"},
      {{"guide", "--overlay", dir_ / "o.png.bmp"}, dir_ / "o.png.bmp"},
      {{"guide", "--overlay", "--force", dir_ / "old.bmp"}, dir_ / "old.bmp"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = Kit(c.line);
    EXPECT_EQ(run.exit_code, 1) << c.path;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "dravex-kit guide: " + c.path + tail);
  }
  EXPECT_EQ(Listing(dir_.path()), std::set<std::string>{"old.bmp"});
  EXPECT_EQ(ReadFile(dir_ / "old.bmp"), old);
}

// A PNG is written as a BMP is: an existing file refused unless forced, and
// then replaced whole.
TEST_F(KitPictureNames, APngFollowsTheRulesOfEveryOutput) {
  const std::string t = dir_ / "t.bmp", o = dir_ / "o.png";
  WriteFile(t, Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
  struct Case {
    const char* command;
    std::vector<std::string> line;
  } const cases[] = {
      {"guide", {"guide", o}},
      {"guide", {"guide", "--overlay", o}},
      {"check", {"check", t, "--map", o}},
  };
  const Bytes old(20, 0x33);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line[1]);
    WriteFile(o, old);
    const ProcessResult refused = Kit(c.line);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "dravex-kit " + std::string(c.command) + ": " + o +
                               std::string(kExpectedExistsRefusal) + "\n");
    EXPECT_EQ(ReadFile(o), old);
    std::vector<std::string> forced = c.line;
    forced.push_back("--force");
    const ProcessResult run = Kit(forced);
    EXPECT_NE(run.exit_code, 1) << run.err;
    EXPECT_TRUE(BeginsWith(ReadFile(o), kSignature, 8));
    EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{"o.png", "t.bmp"}));
  }
}

// A PNG the kit writes is a template: the guide and a packed template cut
// into the pieces their BMPs cut into.
TEST_F(KitPictureNames, APngWrittenCutsAsItsBmp) {
  const std::string t = dir_ / "t.bmp";
  WriteFile(t, Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
  ASSERT_EQ(Kit({"cut", t, dir_ / "skin"}).exit_code, 0);
  struct Case {
    const char* name;
    std::vector<std::string> png_run, bmp_run;
  } const cases[] = {
      {"guide", {"guide", dir_ / "g.png"}, {"guide", dir_ / "g.bmp"}},
      {"pack", {"pack", dir_ / "skin", dir_ / "p.png"}, {"pack", dir_ / "skin", dir_ / "p.bmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Kit(c.png_run).exit_code, 0);
    ASSERT_EQ(Kit(c.bmp_run).exit_code, 0);
    const std::string png = c.png_run.back(), bmp = c.bmp_run.back();
    ASSERT_EQ(Kit({"cut", png, png + ".skin"}).exit_code, 0);
    ASSERT_EQ(Kit({"cut", bmp, bmp + ".skin"}).exit_code, 0);
    for (const LayoutEntry& e : SkinLayout) {
      EXPECT_EQ(ReadFile(PieceFile(png + ".skin", e.Name)),
                ReadFile(PieceFile(bmp + ".skin", e.Name)))
          << e.Name;
    }
  }
}

}  // namespace
}  // namespace dravex::test
