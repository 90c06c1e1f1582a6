// Hostile templates through the built tool: absurd sizes, colour tables and
// compressions, run-length streams that leave the picture, files cut inside
// their headers, pictures at the size cap. Whatever the file, the tool must
// end by itself, without a signal, within a bounded peak memory, either with
// exit code 0 and no output or with exit code 1 and a well-formed report; and
// where the outcome follows from the format's rules it must be exactly that.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "bitmap/bitmap.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

namespace fs = std::filesystem;

// Only a guard against a hang: every file here takes a small part of it.
constexpr auto kRunTimeout = std::chrono::seconds(20);
// The tool may hold a stored picture and its 24-bit form, each at most the
// cap, besides its own small needs.
constexpr std::uint64_t kPeakMemoryBound = 2 * kMaxPixelBytes + (std::uint64_t{64} << 20);

// Runs the tool on the template with a skin folder that does not exist yet;
// a run still going at the timeout is killed.
ProcessResult RunTool(const std::string& template_path, const std::string& skin) {
  ProcessOptions options;
  options.timeout = kRunTimeout;
  return RunProcess({DRAVEX_EXE, template_path, skin}, options);
}

// What a run must end with.
struct Outcome {
  bool success = false;  // exit 0, no output
  std::string error;     // else the report's class
  std::string message;   // and its second line
};

const Outcome kRefused{false, "EInvalidGraphic", "Bitmap image is not valid."};
const Outcome kReadError{false, "EReadError", "Stream read error."};
// A template that loads completes the cut when it holds every piece; one that
// loads smaller stops at the first piece, btn_back at 282, 779, 42 x 20:
// below its last row when it has 779 rows or fewer, else past its last column
// when it is narrower than 324 pixels.
const Outcome kComplete{true, "", ""};
const Outcome kStopsAtARow{false, "EInvalidGraphicOperation", "Scan line index out of range."};
const Outcome kStopsAtAColumn{false, "EInvalidGraphicOperation", "Scan line column out of range."};

struct Case {
  std::string name;
  Bytes file;
  Outcome expected;
};

std::string ExeName() { return fs::path(DRAVEX_EXE).filename().string(); }

// Whether the output is one report of this tool with a one-line message;
// its class and message are returned for comparison.
::testing::AssertionResult WellFormedReport(const std::string& out, std::string& error,
                                            std::string& message) {
  const std::optional<Report> report = ParseReport(out);
  if (!report || report->module != ExeName() ||
      report->message.find_first_of("\r\n") != std::string::npos) {
    return ::testing::AssertionFailure() << "not a well-formed report: " << out;
  }
  error = report->kind;
  message = report->message;
  return ::testing::AssertionSuccess();
}

// Runs the tool on every case, each in a folder of its own, and checks what
// holds for any file, then the exact outcome.
void RunCases(const std::vector<Case>& cases) {
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string template_path = dir / "t.bmp";
    const std::string skin = dir / "skin";
    WriteFile(template_path, c.file);
    const ProcessResult run = RunTool(template_path, skin);

    ASSERT_FALSE(run.timed_out) << "no end within the timeout; killed";
    ASSERT_LT(run.exit_code, 1000) << "ended by signal " << run.exit_code - 1000 << "\n" << run.err;
    EXPECT_EQ(run.err, "") << "nothing goes to standard error";
    EXPECT_LT(run.peak_bytes, kPeakMemoryBound);
    if (run.exit_code == 0) {
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(c.expected.success) << "exit 0, expected " << c.expected.error;
      EXPECT_TRUE(Exists(PieceFile(skin, SkinLayout.back().Name))) << "the last piece is written";
      continue;
    }
    ASSERT_EQ(run.exit_code, 1) << run.out << run.err;
    std::string error, message;
    ASSERT_TRUE(WellFormedReport(run.out, error, message));
    EXPECT_FALSE(c.expected.success) << "expected exit 0, got " << run.out;
    EXPECT_EQ(error, c.expected.error);
    EXPECT_EQ(message, c.expected.message);
    // A template that cannot be read changes nothing on disk.
    if (error == "EReadError" || error == "EInvalidGraphic") {
      EXPECT_FALSE(Exists(skin));
    }
  }
}

// ------------------------------------------------------------ file builders

Bytes Filler(std::size_t size, std::uint8_t seed = 0x5A) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 29);
  return bytes;
}

// Entries of `entry_size` bytes, all distinct.
Bytes Table(std::uint64_t entries, int entry_size = 4) {
  return Filler(static_cast<std::size_t>(entries) * static_cast<std::size_t>(entry_size), 0x11);
}

// A small file of a kind that loads, with the whole colour table or mask
// block its header asks for.
BmpFields Good(std::uint16_t bits, std::int32_t width, std::int32_t height,
               std::uint32_t compression = 0) {
  BmpFields f;
  f.bit_count = bits;
  f.width = width;
  f.height = height;
  f.compression = compression;
  if (bits == 1 || bits == 4 || bits == 8) f.colour_table = Table(std::uint64_t{1} << bits);
  if (compression == kCompressionBitFields && (bits == 16 || bits == 32)) {
    f.mask_block = MaskBlock({0xF800, 0x07E0, 0x001F});  // 5-6-5
  }
  f.pixels = Filler(static_cast<std::size_t>(
      RowStride(static_cast<std::uint64_t>(width > 0 ? width : 1), bits) * 2));
  return f;
}

BmpFields Core(std::uint16_t bits, std::int32_t width, std::int32_t height) {
  BmpFields f;
  f.header_size = kCoreHeaderSize;
  f.bit_count = bits;
  f.width = width;
  f.height = height;
  if (bits <= 8) f.colour_table = Table(std::uint64_t{1} << bits, 3);
  f.pixels = Filler(64);
  return f;
}

// ------------------------------------------------------------ the tables

TEST(HostileTemplate, ZeroNegativeAndHugeSizes) {
  struct Size {
    std::int32_t width, height;
    Outcome expected;  // at 1, 24 and 32 bits alike
  };
  // A width below 1 or a height of 0 is refused, and so is a picture whose
  // storage at its own bit count or at 24 bits passes 1 GiB.
  const Size sizes[] = {
      {0, 1, kRefused},
      {1, 0, kRefused},
      {0, 0, kRefused},
      {-1, 1, kRefused},
      {INT_MIN, 1, kRefused},
      {INT_MIN, -1, kRefused},
      {1, INT_MIN, kRefused},
      {1, INT_MAX, kRefused},
      {INT_MAX, 1, kRefused},
      {INT_MAX, INT_MAX, kRefused},
      {1, -INT_MAX, kRefused},
      {2, -1, kStopsAtARow},
      {-5, -5, kRefused},
      {1 << 30, 4, kRefused},                        // 3 GiB a row at 24 bits
      {16, -(1 << 30), kRefused},                    // 4 GiB at one 32-bit word a row
      {kTemplateWidth, kTemplateHeight, kComplete},  // the smallest that holds every piece
  };
  std::vector<Case> cases;
  for (const Size& s : sizes) {
    for (const std::uint16_t bits : {1, 24, 32}) {
      BmpFields f = Good(bits, 1, 1);
      f.width = s.width;
      f.height = s.height;
      cases.push_back({"info " + std::to_string(bits) + " bits " + std::to_string(s.width) + "x" +
                           std::to_string(s.height),
                       BuildBmp(f), s.expected});
    }
  }
  // The core header's sizes are unsigned 16-bit: up to 65535, never negative.
  const Size core_sizes[] = {
      {65535, 65535, kRefused},  // 12 GiB at 24 bits
      {65535, 1, kStopsAtARow}, {1, 65535, kStopsAtAColumn},
      {65535, 2, kStopsAtARow}, {0, 3, kRefused},
      {3, 0, kRefused},
  };
  for (const Size& s : core_sizes) {
    for (const std::uint16_t bits : {8, 24}) {
      cases.push_back({"core " + std::to_string(bits) + " bits " + std::to_string(s.width) + "x" +
                           std::to_string(s.height),
                       BuildBmp(Core(bits, s.width, s.height)), s.expected});
    }
  }
  RunCases(cases);
}

TEST(HostileTemplate, HeaderSizesAndPlanes) {
  struct Header {
    std::uint32_t size;
    std::uint16_t planes;
    Outcome expected;
  };
  // 12 is the core header and 40 or more an info header, read past whatever
  // it holds behind the fields; every other size, and planes other than 1,
  // is refused. A header longer than the file cannot be read.
  const Header headers[] = {
      {0, 1, kRefused},
      {4, 1, kRefused},
      {11, 1, kRefused},
      {13, 1, kRefused},
      {39, 1, kRefused},
      {40, 1, kStopsAtARow},
      {44, 1, kStopsAtARow},
      {51, 1, kStopsAtARow},
      {56, 1, kStopsAtARow},
      {108, 1, kStopsAtARow},
      {124, 1, kStopsAtARow},
      {1024, 1, kStopsAtARow},
      {5000, 1, kReadError},
      {0x80000000, 1, kReadError},
      {0xFFFFFFFF, 1, kReadError},
      {40, 0, kRefused},
      {40, 2, kRefused},
      {40, 0xFFFF, kRefused},
      {12, 0, kRefused},
      {12, 2, kRefused},
      {12, 1, kStopsAtARow},
  };
  std::vector<Case> cases;
  for (const Header& h : headers) {
    BmpFields f = Good(24, 2, 2);
    f.header_size = h.size;
    f.planes = h.planes;
    cases.push_back(
        {"header size " + std::to_string(h.size) + ", planes " + std::to_string(h.planes),
         BuildBmp(f), h.expected});
  }
  RunCases(cases);
}

TEST(HostileTemplate, ColourTableSizes) {
  struct DeclaredTable {
    std::uint16_t bits;
    std::uint32_t clr_used;
    std::uint64_t present;  // entries actually in the file
    Outcome expected;
  };
  // The declared table must be there whole at any bit count, however long;
  // the pixel data starts behind it, and its bytes count as table entries
  // when the table is short (two rows of a 4 x 2 picture: 8 bytes at 1, 4
  // and 8 bits, 16 at 16 bits, 24 at 24, 32 at 32).
  const DeclaredTable tables[] = {
      {8, 0xFFFFFFFF, 0, kReadError},
      {8, 0xFFFFFFFF, 1024, kReadError},
      {24, 0xFFFFFFFF, 16, kReadError},
      {1, 0x40000000, 64, kReadError},
      {8, 257, 257, kStopsAtARow},
      {8, 257, 200, kReadError},
      {8, 1000, 1000, kStopsAtARow},
      {8, 1000, 900, kReadError},
      {1, 1000, 1000, kStopsAtARow},
      {4, 1, 1, kStopsAtARow},
      {24, 1000, 1000, kStopsAtARow},
      {24, 1000, 0, kReadError},
      {32, 257, 257, kStopsAtARow},
      {16, 3, 2, kStopsAtARow},  // the third entry is pixel bytes
      {4, 17, 17, kStopsAtARow},
      {8, 0, 255, kStopsAtARow},  // 256 implied; the 256th entry is pixel bytes
      {8, 0, 253, kReadError},    // 256 implied; only 255 entries' worth of bytes
  };
  std::vector<Case> cases;
  for (const DeclaredTable& t : tables) {
    BmpFields f = Good(t.bits, 4, 2);
    f.clr_used = t.clr_used;
    f.colour_table = Table(t.present);
    cases.push_back({std::to_string(t.bits) + " bits, " + std::to_string(t.clr_used) +
                         " declared, " + std::to_string(t.present) + " present",
                     BuildBmp(f), t.expected});
  }
  RunCases(cases);
}

TEST(HostileTemplate, EveryCompressionAtEveryBitCount) {
  // The kinds read: plain indexed, 16, 24 and 32 bits; RLE8; RLE4; bit
  // fields at 16 and 32. Everything else is refused, JPEG and PNG included.
  struct Kind {
    std::uint16_t bits;
    std::uint32_t compression;
    bool operator==(const Kind&) const = default;
  };
  const std::vector<Kind> accepted = {
      {1, kCompressionRgb},        {4, kCompressionRgb},  {8, kCompressionRgb},
      {16, kCompressionRgb},       {24, kCompressionRgb}, {32, kCompressionRgb},
      {8, kCompressionRle8},       {4, kCompressionRle4}, {16, kCompressionBitFields},
      {32, kCompressionBitFields},
  };
  std::vector<Case> cases;
  for (const std::uint16_t bits : {0, 1, 2, 4, 8, 16, 24, 32, 64}) {
    for (const std::uint32_t compression : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 0xFFFFFFFFu}) {
      BmpFields f = Good(bits, 4, 2, compression);
      // Bytes that are also a short run-length stream: a run, then the end.
      f.pixels.insert(f.pixels.begin(), {3, 0x21, 0, 1});
      cases.push_back(
          {std::to_string(bits) + " bits, compression " + std::to_string(compression), BuildBmp(f),
           std::find(accepted.begin(), accepted.end(), Kind{bits, compression}) != accepted.end()
               ? kStopsAtARow
               : kRefused});
    }
  }
  RunCases(cases);
}

TEST(HostileTemplate, RunLengthStreamsThatLeaveThePicture) {
  struct Stream {
    std::string name;
    Bytes bytes;
    std::uint32_t size_image = 0;  // 0: the stream's length
  };
  const Stream streams[] = {
      {"runs longer than the row", {255, 0x12, 255, 0x34, 200, 0x56, 0, 1}},
      {"no end of bitmap", {4, 0x12, 0, 0, 4, 0x34}},
      {"end of line past the last row", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0x12, 0, 0, 3, 1}},
      {"delta past the right edge", {0, 2, 255, 0, 5, 0x12, 0, 2, 255, 0, 5, 0x12, 0, 1}},
      {"delta past the top", {2, 0x12, 0, 2, 0, 255, 5, 0x34, 0, 1}},
      {"delta past both", {0, 2, 255, 255, 255, 0x12, 0, 1}},
      {"delta cut after its code", {2, 0x12, 0, 2}},
      {"delta cut after dx", {2, 0x12, 0, 2, 1}},
      {"literal cut by the end of the data", {0, 200, 1, 2, 3, 4, 5}},
      {"literal longer than the row", {0, 255, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
      {"odd literal without its pad byte", {0, 3, 1, 2, 3}},
      {"count without its value", {0, 0, 7}},
      {"empty stream", {}},
      {"end of bitmap first", {0, 1, 255, 0x12}},
      {"declared far longer than the file", {4, 0x12, 0, 0, 4, 0x34}, 0xFFFFFFFF},
      {"declared shorter than the codes", {4, 0x12, 0, 0, 4, 0x34, 0, 1}, 3},
  };
  std::vector<Case> cases;
  for (const Stream& s : streams) {
    for (const bool four_bit : {false, true}) {
      BmpFields f = Good(four_bit ? 4 : 8, 8, 4, four_bit ? kCompressionRle4 : kCompressionRle8);
      f.pixels = s.bytes;
      f.size_image = s.size_image != 0 ? s.size_image : static_cast<std::uint32_t>(s.bytes.size());
      cases.push_back({(four_bit ? "RLE4 " : "RLE8 ") + s.name, BuildBmp(f), kStopsAtARow});
    }
  }
  // A run-length picture stored top row first is not one the format has.
  for (const bool four_bit : {false, true}) {
    BmpFields f = Good(four_bit ? 4 : 8, 8, -4, four_bit ? kCompressionRle4 : kCompressionRle8);
    f.pixels = {4, 0x12, 0, 1};
    cases.push_back({four_bit ? "RLE4 top-down" : "RLE8 top-down", BuildBmp(f), kRefused});
  }
  // Runs over a picture as wide as the cap allows at 24 bits: nothing past a
  // row's end is visited.
  {
    const auto width =
        static_cast<std::int32_t>(std::min<std::uint64_t>(kMaxPixelBytes / 3 / 4, INT_MAX));
    BmpFields f = Good(8, 1, 1, kCompressionRle8);
    f.width = width;
    f.height = 1;
    Bytes runs;
    for (int i = 0; i < 2000; ++i) runs.insert(runs.end(), {255, static_cast<std::uint8_t>(i)});
    f.pixels = runs;
    cases.push_back({"RLE8 long runs on one wide row", BuildBmp(f), kStopsAtARow});
  }
  RunCases(cases);
}

TEST(HostileTemplate, CutAtEveryOffsetOfTheHeadersAndColourTable) {
  struct GoodFile {
    std::string name;
    BmpFields fields;
    std::size_t pixels_at;  // where headers, mask block and table end
    std::int32_t width, height;
  };
  BmpFields indexed1 = Good(1, 4, 2);
  BmpFields bitfields = Good(16, 4, 2, kCompressionBitFields);
  BmpFields core1 = Core(1, 4, 2);
  BmpFields short_table = Good(8, 4, 2);
  short_table.clr_used = 3;
  short_table.colour_table = Table(3);
  BmpFields v4 = Good(32, 4, 2, kCompressionBitFields);
  v4.header_size = 108;
  v4.mask_block.clear();
  v4.header_masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
  const GoodFile files[] = {
      {"1-bit", indexed1, 14 + 40 + 2 * 4, 4, 2},
      {"16-bit bit fields", bitfields, 14 + 40 + 12, 4, 2},
      {"core 1-bit", core1, 14 + 12 + 2 * 3, 4, 2},
      {"8-bit, 3 colours", short_table, 14 + 40 + 3 * 4, 4, 2},
      {"32-bit, 108-byte header", v4, 14 + 108, 4, 2},
  };
  std::vector<Case> cases;
  for (const GoodFile& g : files) {
    const Bytes whole = BuildBmp(g.fields);
    ASSERT_GT(whole.size(), g.pixels_at) << g.name;
    for (std::size_t cut = 0; cut <= g.pixels_at; ++cut) {
      // An empty file is an empty image; short pixel data is legal.
      const Outcome expected = cut == 0            ? kStopsAtARow
                               : cut < g.pixels_at ? kReadError
                                                   : kStopsAtARow;
      cases.push_back({g.name + " cut at " + std::to_string(cut),
                       Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)),
                       expected});
    }
  }
  RunCases(cases);
}

// The few files that declare a picture at or just past the cap. The ones
// that load allocate it for real, so they are kept to a handful.
TEST(HostileTemplate, PicturesAtTheCap) {
  // 16384 rows of 16384 32-bit pixels fill the 1 GiB cap exactly; so do
  // 21845 rows of 16384 pixels at 24 bits, near enough (their 24-bit form
  // is 48 KiB a row).
  constexpr std::int32_t kWidth = 16384;
  constexpr std::int32_t kRows32 = 16384;
  constexpr std::int32_t kRows24 = 21845;
  auto header_only = [](std::uint16_t bits, std::int32_t width, std::int32_t height,
                        std::uint32_t compression = 0) {
    BmpFields f = Good(bits, 1, 1, compression);
    f.width = width;
    f.height = height;
    f.pixels = compression == kCompressionRle8 ? Bytes{255, 7, 0, 0, 255, 9, 0, 1} : Bytes{};
    return BuildBmp(f);
  };
  const std::vector<Case> cases = {
      {"32 bits at the cap, no pixel data", header_only(32, kWidth, kRows32), kComplete},
      {"32 bits one row past the cap", header_only(32, kWidth, kRows32 + 1), kRefused},
      {"8 bits whose 24-bit form is one row past the cap", header_only(8, kWidth, kRows24 + 1),
       kRefused},
      {"24 bits top-down at the cap, no pixel data", header_only(24, kWidth, -kRows24), kComplete},
      {"RLE8 at the cap, a few codes", header_only(8, kWidth, kRows24, kCompressionRle8),
       kComplete},
  };
  RunCases(cases);
}

}  // namespace
}  // namespace dravex::test
