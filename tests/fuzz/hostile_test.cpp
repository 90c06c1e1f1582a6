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

// A template that loads as width x height: the cut succeeds, or stops at the
// first piece that lies outside it. A row is fetched before its columns are
// checked, so a piece below the last row reports the row.
Outcome Loads(std::int64_t width, std::int64_t height) {
  for (const LayoutEntry& e : SkinLayout) {
    const Outcome row{false, "EInvalidGraphicOperation", "Scan line index out of range."};
    const Outcome column{false, "EInvalidGraphicOperation", "Scan line column out of range."};
    if (e.Y >= height) return row;
    if (e.X + e.Width > width) return column;
    if (e.Y + e.Height > height) return row;
  }
  return {true, "", ""};
}

// Bytes of a stored row: whole 32-bit words.
std::uint64_t Stride(std::uint64_t width, std::uint64_t bits) { return (width * bits + 31) / 32 * 4; }

// The size rule: a width of at least 1, a height other than 0, and the
// picture within the cap at its own bit count and at 24 bits.
Outcome Sized(std::int64_t width, std::int64_t height, std::uint64_t bits) {
  if (width < 1 || height == 0) return kRefused;
  const auto rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
  const auto w = static_cast<std::uint64_t>(width);
  if (Stride(w, bits) > kMaxPixelBytes / rows || Stride(w, 24) > kMaxPixelBytes / rows) {
    return kRefused;
  }
  return Loads(width, static_cast<std::int64_t>(rows));
}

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

Bytes MaskBlock() {
  return {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};  // 5-6-5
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
  if (compression == 3 && (bits == 16 || bits == 32)) f.mask_block = MaskBlock();
  f.pixels = Filler(static_cast<std::size_t>(
      Stride(static_cast<std::uint64_t>(width > 0 ? width : 1), bits) * 2));
  return f;
}

BmpFields Core(std::uint16_t bits, std::int32_t width, std::int32_t height) {
  BmpFields f;
  f.header_size = 12;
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
  };
  const Size sizes[] = {
      {0, 1},         {1, 0},       {0, 0},          {-1, 1},       {INT_MIN, 1},
      {INT_MIN, -1},  {1, INT_MIN}, {1, INT_MAX},    {INT_MAX, 1},  {INT_MAX, INT_MAX},
      {1, -INT_MAX},  {2, -1},      {-5, -5},        {1 << 30, 4},  {16, -(1 << 30)},
      {kTemplateWidth, kTemplateHeight},  // the smallest template that holds every piece
  };
  std::vector<Case> cases;
  for (const Size s : sizes) {
    for (const std::uint16_t bits : {1, 24, 32}) {
      BmpFields f = Good(bits, 1, 1);
      f.width = s.width;
      f.height = s.height;
      cases.push_back({"info " + std::to_string(bits) + " bits " + std::to_string(s.width) + "x" +
                           std::to_string(s.height),
                       BuildBmp(f), Sized(s.width, s.height, bits)});
    }
  }
  // The core header's sizes are unsigned 16-bit: up to 65535, never negative.
  const Size core_sizes[] = {{65535, 65535}, {65535, 1}, {1, 65535}, {65535, 2}, {0, 3}, {3, 0}};
  for (const Size s : core_sizes) {
    for (const std::uint16_t bits : {8, 24}) {
      cases.push_back({"core " + std::to_string(bits) + " bits " + std::to_string(s.width) + "x" +
                           std::to_string(s.height),
                       BuildBmp(Core(bits, s.width, s.height)), Sized(s.width, s.height, bits)});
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
      {40, 1, Loads(2, 2)},
      {44, 1, Loads(2, 2)},
      {51, 1, Loads(2, 2)},
      {56, 1, Loads(2, 2)},
      {108, 1, Loads(2, 2)},
      {124, 1, Loads(2, 2)},
      {1024, 1, Loads(2, 2)},
      {5000, 1, kReadError},
      {0x80000000, 1, kReadError},
      {0xFFFFFFFF, 1, kReadError},
      {40, 0, kRefused},
      {40, 2, kRefused},
      {40, 0xFFFF, kRefused},
      {12, 0, kRefused},
      {12, 2, kRefused},
      {12, 1, Loads(2, 2)},
  };
  std::vector<Case> cases;
  for (const Header& h : headers) {
    BmpFields f = Good(24, 2, 2);
    f.header_size = h.size;
    f.planes = h.planes;
    cases.push_back({"header size " + std::to_string(h.size) + ", planes " +
                         std::to_string(h.planes),
                     BuildBmp(f), h.expected});
  }
  RunCases(cases);
}

TEST(HostileTemplate, ColourTableSizes) {
  struct DeclaredTable {
    std::uint16_t bits;
    std::uint32_t clr_used;
    std::uint64_t present;  // entries actually in the file
  };
  // The declared table must be there whole at any bit count, however long;
  // the pixel data starts behind it.
  const DeclaredTable tables[] = {
      {8, 0xFFFFFFFF, 0},   {8, 0xFFFFFFFF, 1024}, {24, 0xFFFFFFFF, 16}, {1, 0x40000000, 64},
      {8, 257, 257},        {8, 257, 200},         {8, 1000, 1000},      {8, 1000, 900},
      {1, 1000, 1000},      {4, 1, 1},             {24, 1000, 1000},     {24, 1000, 0},
      {32, 257, 257},       {16, 3, 2},            {4, 17, 17},          {8, 0, 255},
  };
  std::vector<Case> cases;
  for (const DeclaredTable& t : tables) {
    BmpFields f = Good(t.bits, 4, 2);
    f.clr_used = t.clr_used;
    f.colour_table = Table(t.present);
    const std::uint64_t declared = t.clr_used != 0 ? t.clr_used : std::uint64_t{1} << t.bits;
    // Pixel bytes count as table entries when the table is short.
    const std::uint64_t available = t.present + f.pixels.size() / 4;
    cases.push_back({std::to_string(t.bits) + " bits, " + std::to_string(t.clr_used) +
                         " declared, " + std::to_string(t.present) + " present",
                     BuildBmp(f), available >= declared ? Loads(4, 2) : kReadError});
  }
  RunCases(cases);
}

TEST(HostileTemplate, EveryCompressionAtEveryBitCount) {
  // The kinds read: plain indexed, 16, 24 and 32 bits; RLE8; RLE4; bit
  // fields at 16 and 32. Everything else is refused, JPEG and PNG included.
  auto accepted = [](std::uint16_t bits, std::uint32_t compression) {
    switch (compression) {
      case 0: return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
      case 1: return bits == 8;
      case 2: return bits == 4;
      case 3: return bits == 16 || bits == 32;
      default: return false;
    }
  };
  std::vector<Case> cases;
  for (const std::uint16_t bits : {0, 1, 2, 4, 8, 16, 24, 32, 64}) {
    for (const std::uint32_t compression : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 0xFFFFFFFFu}) {
      BmpFields f = Good(bits, 4, 2, compression);
      // Bytes that are also a short run-length stream: a run, then the end.
      f.pixels.insert(f.pixels.begin(), {3, 0x21, 0, 1});
      cases.push_back({std::to_string(bits) + " bits, compression " + std::to_string(compression),
                       BuildBmp(f), accepted(bits, compression) ? Loads(4, 2) : kRefused});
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
      BmpFields f = Good(four_bit ? 4 : 8, 8, 4, four_bit ? 2 : 1);
      f.pixels = s.bytes;
      f.size_image = s.size_image != 0 ? s.size_image : static_cast<std::uint32_t>(s.bytes.size());
      cases.push_back({(four_bit ? "RLE4 " : "RLE8 ") + s.name, BuildBmp(f), Loads(8, 4)});
    }
  }
  // A run-length picture stored top row first is not one the format has.
  for (const bool four_bit : {false, true}) {
    BmpFields f = Good(four_bit ? 4 : 8, 8, -4, four_bit ? 2 : 1);
    f.pixels = {4, 0x12, 0, 1};
    cases.push_back({four_bit ? "RLE4 top-down" : "RLE8 top-down", BuildBmp(f), kRefused});
  }
  // Runs over a picture as wide as the cap allows at 24 bits: nothing past a
  // row's end is visited.
  {
    const auto width = static_cast<std::int32_t>(std::min<std::uint64_t>(kMaxPixelBytes / 3 / 4, INT_MAX));
    BmpFields f = Good(8, 1, 1, 1);
    f.width = width;
    f.height = 1;
    Bytes runs;
    for (int i = 0; i < 2000; ++i) runs.insert(runs.end(), {255, static_cast<std::uint8_t>(i)});
    f.pixels = runs;
    cases.push_back({"RLE8 long runs on one wide row", BuildBmp(f), Sized(width, 1, 8)});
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
  BmpFields bitfields = Good(16, 4, 2, 3);
  BmpFields core1 = Core(1, 4, 2);
  BmpFields short_table = Good(8, 4, 2);
  short_table.clr_used = 3;
  short_table.colour_table = Table(3);
  BmpFields v4 = Good(32, 4, 2, 3);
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
      const Outcome expected = cut == 0 ? Loads(0, 0)
                               : cut < g.pixels_at ? kReadError
                                                   : Loads(g.width, g.height);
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
  constexpr std::int32_t kWidth = 16384;
  // Rows of 32-bit pixels that fill the cap exactly, and of 8-bit ones whose
  // 24-bit form does.
  const auto rows32 = static_cast<std::int32_t>(kMaxPixelBytes / Stride(kWidth, 32));
  const auto rows24 = static_cast<std::int32_t>(kMaxPixelBytes / Stride(kWidth, 24));
  auto header_only = [](std::uint16_t bits, std::int32_t width, std::int32_t height,
                        std::uint32_t compression = 0) {
    BmpFields f = Good(bits, 1, 1, compression);
    f.width = width;
    f.height = height;
    f.pixels = compression == 1 ? Bytes{255, 7, 0, 0, 255, 9, 0, 1} : Bytes{};
    return BuildBmp(f);
  };
  const std::vector<Case> cases = {
      {"32 bits at the cap, no pixel data", header_only(32, kWidth, rows32),
       Sized(kWidth, rows32, 32)},
      {"32 bits one row past the cap", header_only(32, kWidth, rows32 + 1),
       Sized(kWidth, rows32 + 1, 32)},
      {"8 bits whose 24-bit form is one row past the cap", header_only(8, kWidth, rows24 + 1),
       Sized(kWidth, rows24 + 1, 8)},
      {"24 bits top-down at the cap, no pixel data", header_only(24, kWidth, -rows24),
       Sized(kWidth, -rows24, 24)},
      {"RLE8 at the cap, a few codes", header_only(8, kWidth, rows24, 1), Sized(kWidth, rows24, 8)},
  };
  // The cases are what their names say only while the cap holds whole rows.
  ASSERT_EQ(Sized(kWidth, rows32 + 1, 32).error, "EInvalidGraphic");
  ASSERT_EQ(Sized(kWidth, rows24 + 1, 8).error, "EInvalidGraphic");
  RunCases(cases);
}

}  // namespace
}  // namespace dravex::test
