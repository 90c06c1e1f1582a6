// The PngSuite (tests/pngsuite, its licence beside it) through the reader:
// every file the suite holds as sound decodes to exactly the pixels Pillow
// gives, and every file it marks as corrupt (its name begins with "x") is
// refused by the tool with the report of a picture that is not valid, and
// nothing written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bitmap/png_reader.h"
#include "tests/png/png_tools.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

namespace fs = std::filesystem;

std::string SuiteFile(const std::string& name) {
  return std::string(DRAVEX_PNGSUITE_DIR) + "/" + name + ".png";
}

// The names (without ".png") of the suite's files, in order.
std::vector<std::string> SuiteNames() { return NamesEndingIn(DRAVEX_PNGSUITE_DIR, ".png"); }

std::vector<std::string> SoundNames() {
  std::vector<std::string> names = SuiteNames();
  std::erase_if(names, [](const std::string& name) { return name.front() == 'x'; });
  return names;
}

// ------------------------------------------------------------ sound files

// Pillow's pixels of a file, as tests/png/pillow_pixels.py writes them.
struct Decoded {
  int width = 0, height = 0;
  Bytes rgb;  // top row first
};

Decoded PillowPixels(const TempDir& dir, const std::string& file) {
  const std::string out = dir / "pillow.rgb";
  const ProcessResult run = RunScript("pillow_pixels.py", {file, out});
  Decoded d;
  EXPECT_EQ(run.exit_code, 0) << "Pillow's decoding of " << file << ": " << run.out;
  if (run.exit_code != 0) return d;
  Bytes bytes = ReadFile(out);
  const auto line_end = std::find(bytes.begin(), bytes.end(), std::uint8_t{'\n'});
  const std::string size(bytes.begin(), line_end);
  if (line_end == bytes.end() || std::sscanf(size.c_str(), "%d %d", &d.width, &d.height) != 2) {
    ADD_FAILURE() << out << " does not begin with the picture's size";
    return d;
  }
  d.rgb.assign(line_end + 1, bytes.end());
  EXPECT_EQ(d.rgb.size(),
            static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height) * 3)
      << out;
  return d;
}

class SoundFile : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!PillowMissing().empty())
      GTEST_SKIP() << PillowMissing() << ": the PngSuite is not compared";
  }
};

TEST_P(SoundFile, DecodesAsPillowDoes) {
  const std::string file = SuiteFile(GetParam());
  TempDir dir;
  const Decoded pillow = PillowPixels(dir, file);
  if (HasFailure()) return;

  TBitmap image;
  const std::string error = ErrorOf([&] { image.LoadTemplateFromFile(file); });
  ASSERT_EQ(error, "") << GetParam() << " is refused";
  ASSERT_EQ(image.Width(), pillow.width) << GetParam();
  ASSERT_EQ(image.Height(), pillow.height) << GetParam();
  ASSERT_EQ(image.PixelFormat(), TPixelFormat::pf24bit) << GetParam();

  std::size_t mismatches = 0;
  std::string first;
  for (int y = 0; y < pillow.height; ++y) {
    for (int x = 0; x < pillow.width; ++x) {
      const std::size_t p = (static_cast<std::size_t>(y) * static_cast<std::size_t>(pillow.width) +
                             static_cast<std::size_t>(x)) *
                            3;
      const Rgb want{pillow.rgb[p], pillow.rgb[p + 1], pillow.rgb[p + 2]};
      const Rgb got = PixelAt(image, x, y);
      if (got == want) continue;
      if (mismatches++ == 0) {
        first = Point(x, y).append(": ours ").append(Show(got)).append(", Pillow's ");
        first.append(Show(want));
      }
    }
  }
  EXPECT_EQ(mismatches, 0u) << GetParam() << " (" << Describe(ReadPngHeader(ReadFile(file)))
                            << "): pixels unlike Pillow's, the first at " << first;
}

INSTANTIATE_TEST_SUITE_P(PngSuite, SoundFile, ::testing::ValuesIn(SoundNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// ------------------------------------------------------------ corrupt files

struct Corrupt {
  const char* name;
  const char* fault;
  bool signature_kept;  // still begins as a PNG file, so the PNG reader refuses it
};

void PrintTo(const Corrupt& c, std::ostream* os) { *os << c.name << " (" << c.fault << ")"; }

// The suite's corrupt files, each with what is wrong in it. Those whose
// signature is damaged are not taken for PNG files at all, and do not begin
// as a BMP file either.
const Corrupt kCorrupt[] = {
    {"xc1n0g08", "colour type 1", true},
    {"xc9n2c08", "colour type 9", true},
    {"xcrn0g04", "every LF of the signature turned into CR", false},
    {"xcsn0g01", "the IDAT chunk's CRC is wrong (Pillow opens it all the same)", true},
    {"xd0n2c08", "bit depth 0", true},
    {"xd3n2c08", "bit depth 3", true},
    {"xd9n2c08", "bit depth 99", true},
    {"xdtn0g01", "no IDAT chunk", true},
    {"xhdn0g08", "the IHDR chunk's CRC is wrong", true},
    {"xlfn0g04", "every CR of the signature turned into LF", false},
    {"xs1n0g01", "the signature's first byte without its high bit", false},
    {"xs2n0g01", "the signature's second byte a Q", false},
    {"xs4n0g01", "the signature's fourth byte lower-case", false},
    {"xs7n0g01", "the signature's seventh byte a blank, not control-Z", false},
};

TEST(CorruptFiles, TheTableHoldsEverySuiteFileThatBeginsWithX) {
  std::set<std::string> in_suite, in_table;
  for (const std::string& name : SuiteNames()) {
    if (name.front() == 'x') in_suite.insert(name);
  }
  for (const Corrupt& c : kCorrupt) in_table.insert(c.name);
  EXPECT_EQ(in_suite, in_table);
  // And the suite is whole: a lost file would pass unnoticed.
  EXPECT_EQ(SoundNames().size(), 161u);
}

class CorruptFile : public ::testing::TestWithParam<Corrupt> {};

TEST_P(CorruptFile, IsRefusedInMemory) {
  const Corrupt& c = GetParam();
  const std::string file = SuiteFile(c.name);
  const Bytes bytes = ReadFile(file);
  EXPECT_EQ(BeginsAsPng(bytes.data(), bytes.size()), c.signature_kept);
  TBitmap image;
  EXPECT_EQ(ErrorOf([&] { image.LoadTemplateFromFile(file); }),
            "EInvalidGraphic: Bitmap image is not valid");
  EXPECT_TRUE(image.Empty());
}

// The report, and no skin folder made; one that is there stays empty.
TEST_P(CorruptFile, IsRefusedByTheToolWithNothingWritten) {
  const Corrupt& c = GetParam();
  TempDir dir;
  const std::string skin = dir / "skin";
  const ProcessResult run = RunProcess({DRAVEX_EXE, SuiteFile(c.name), skin});
  ExpectReport(run, "EInvalidGraphic", "Bitmap image is not valid.", "dravex");
  EXPECT_FALSE(Exists(skin));

  fs::create_directory(skin);
  const ProcessResult again = RunProcess({DRAVEX_EXE, SuiteFile(c.name), skin});
  ExpectReport(again, "EInvalidGraphic", "Bitmap image is not valid.", "dravex");
  EXPECT_TRUE(Listing(skin).empty());
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"skin"}));
}

INSTANTIATE_TEST_SUITE_P(PngSuite, CorruptFile, ::testing::ValuesIn(kCorrupt),
                         [](const ::testing::TestParamInfo<Corrupt>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace dravex::test
