// The 24-bit image, reading templates and writing cut-outs.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <new>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "bitmap/bitmap.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

// The picture expected where a file supplies no pixel bytes: a load leaves such pixels black,
// while a new image starts white.
Rgb Black(int, int) { return {0, 0, 0}; }

// ---------------------------------------------------------------- writing

TEST(WriteCutout, HeaderOfTheCommonest42x20Piece) {
  TempDir dir;
  TBitmap image;
  image.SetPixelFormat(TPixelFormat::pf24bit);
  image.SetWidth(42);
  image.SetHeight(20);
  image.SaveToFile(dir / "piece.bmp");
  const Bytes file = ReadFile(dir / "piece.bmp");
  // The numbers are little-endian. 42 pixels are 126 bytes, padded to 128, and 20 rows make 2560
  // (00 0A in the image size). With 54 bytes of headers the file is 2614 (36 0A behind "BM"), and
  // the pixels start at 54 (36).
  const Bytes header = {0x42, 0x4D, 0x36, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36,
                        0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00,
                        0x14, 0x00, 0x00, 0x00, 0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  ASSERT_EQ(file.size(), 2614u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 54), header);
}

struct SizeCase {
  int width, height;
  // Written out in each case instead of computed here, so that a wrong rounding can't be repeated
  // in the test. 13 pixels, for example, are 39 bytes and give 40.
  std::uint32_t stride;
};

class WriteCutoutSize : public ::testing::TestWithParam<SizeCase> {};

// The stored row is 3W rounded up to 4 bytes; every pixel lands at its place,
// bottom row first, and the rows can be read back unchanged.
TEST_P(WriteCutoutSize, RowsArePaddedAndStoredBottomUp) {
  const SizeCase c = GetParam();
  TempDir dir;
  TBitmap image;
  image.SetPixelFormat(TPixelFormat::pf24bit);
  image.SetWidth(c.width);
  image.SetHeight(c.height);
  EXPECT_EQ(image.Stride(), c.stride);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const Rgb colour = PositionColour(x, y);
      // ScanLine gives the row as the picture is seen, 0 at the top, and the bytes within a pixel
      // go blue, green, red. The loop leaves the padding alone, yet the whole file is compared
      // below, so the padding has to match the expected file too.
      std::uint8_t* p = image.ScanLine(y) + 3 * x;
      p[0] = colour.b, p[1] = colour.g, p[2] = colour.r;
    }
  }
  image.SaveToFile(dir / "piece.bmp");
  const Bytes file = ReadFile(dir / "piece.bmp");
  EXPECT_EQ(file.size(), 54 + c.stride * c.height);
  // The expected file comes from the test's own builder, not from the image under test. Reading
  // back alone would not notice a mistake made alike in writing and in reading.
  EXPECT_EQ(file, Bmp24(c.width, c.height, PositionColour));
  EXPECT_EQ(image.SaveToBytes(), file) << "in memory as on disk";

  TBitmap back;
  back.LoadFromFile(dir / "piece.bmp");
  ExpectPicture(back, c.width, c.height, PositionColour);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WriteCutoutSize,
                         ::testing::Values(SizeCase{1, 8, 4},       // 86-byte file
                                           SizeCase{24, 24, 72},    // no padding, 1782 bytes
                                           SizeCase{42, 20, 128},   // two padding bytes
                                           SizeCase{13, 13, 40},    // one padding byte
                                           SizeCase{280, 130, 840}  // the largest piece
                                           ));

TEST(WriteCutout, NewImageIsWhite) {
  TBitmap image;
  image.SetPixelFormat(TPixelFormat::pf24bit);
  image.SetWidth(5);
  EXPECT_TRUE(image.Empty());  // no height yet, no pixels
  image.SetHeight(3);
  ExpectPicture(image, 5, 3, [](int, int) { return Rgb{255, 255, 255}; });
}

TEST(WriteCutout, ReplacesALongerOldFileWhole) {
  TempDir dir;
  // 100000 bytes against the 54 + 8 * 4 = 86 of the new file: writing over the old one without
  // cutting it short would leave its tail behind.
  WriteFile(dir / "piece.bmp", Bytes(100000, 0xAB));
  TBitmap image;
  image.SetPixelFormat(TPixelFormat::pf24bit);
  image.SetWidth(1);
  image.SetHeight(8);
  image.SaveToFile(dir / "piece.bmp");
  EXPECT_EQ(ReadFile(dir / "piece.bmp").size(), 86u);
}

TEST(WriteCutout, ImageWithoutPixelsWritesAnEmptyFile) {
  TempDir dir;
  WriteFile(dir / "piece.bmp", Bytes(10, 1));
  // Saving an image without pixels is no error, and it does not leave the 10 old bytes in place.
  // An empty file also loads again as an empty image.
  TBitmap().SaveToFile(dir / "piece.bmp");
  EXPECT_TRUE(ReadFile(dir / "piece.bmp").empty());
  EXPECT_TRUE(TBitmap().SaveToBytes().empty());
}

// A failed save leaves nothing new behind: no file, no temporary file, and an
// existing file exactly as it was.
TEST(WriteCutout, RefusedCreationLeavesTheFolderAsItWas) {
  TempDir dir;
  TBitmap image;
  image.SetPixelFormat(TPixelFormat::pf24bit);
  image.SetWidth(2);
  image.SetHeight(2);

  EXPECT_EQ(ErrorOf([&] { image.SaveToFile(dir / "missing/piece.bmp"); }),
            "EFCreateError: Cannot create file " + (dir / "missing/piece.bmp"));

  const Bytes old(300, 7);
  WriteFile(dir / "readonly.bmp", old);
  // Under POSIX a rename into a writable folder can replace even a read-only file, so this refusal
  // has to rest on the file's own mode.
  chmod((dir / "readonly.bmp").c_str(), 0444);
  EXPECT_EQ(ErrorOf([&] { image.SaveToFile(dir / "readonly.bmp"); }),
            "EFCreateError: Cannot create file " + (dir / "readonly.bmp"));
  EXPECT_EQ(ReadFile(dir / "readonly.bmp"), old);

  // A folder under the target's name can't be replaced by a file, and the refusal uses the same
  // words as the other two. The listing at the end then shows whether one of the three attempts
  // left something behind.
  std::filesystem::create_directory(dir / "folder.bmp");
  EXPECT_EQ(ErrorOf([&] { image.SaveToFile(dir / "folder.bmp"); }),
            "EFCreateError: Cannot create file " + (dir / "folder.bmp"));

  // No temporary stayed behind.
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"folder.bmp", "readonly.bmp"}));
}

TEST(WriteCutout, SymbolicLinkIsReplacedNotWrittenThrough) {
  TempDir dir;
  const Bytes outside(50, 9);
  WriteFile(dir / "outside.bmp", outside);
  // The link points at a file that must not change. Opening the link's path for writing would
  // follow it and overwrite that file; the save has to put a new file in the link's place.
  ASSERT_EQ(symlink((dir / "outside.bmp").c_str(), (dir / "piece.bmp").c_str()), 0);
  TBitmap image;
  image.SetPixelFormat(TPixelFormat::pf24bit);
  image.SetWidth(1);
  image.SetHeight(8);
  image.SaveToFile(dir / "piece.bmp");
  EXPECT_EQ(ReadFile(dir / "outside.bmp"), outside);
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "piece.bmp"));
  EXPECT_EQ(ReadFile(dir / "piece.bmp").size(), 86u);
}

// ---------------------------------------------------------------- row access

TEST(RowAccess, TestsTheRowRange) {
  // Four rows, so 0 and 3 are the last valid indexes at either end and -1 and 4 the first invalid
  // ones. INT_MIN catches a check that does arithmetic on the index before comparing it. An image
  // without pixels has no valid row, not even 0.
  TBitmap image;
  image.SetPixelFormat(TPixelFormat::pf24bit);
  image.SetWidth(3);
  image.SetHeight(4);
  const std::string range = "EInvalidGraphicOperation: Scan line index out of range";
  EXPECT_EQ(ErrorOf([&] { image.ScanLine(-1); }), range);
  EXPECT_EQ(ErrorOf([&] { image.ScanLine(4); }), range);
  EXPECT_EQ(ErrorOf([&] { image.ScanLine(INT_MIN); }), range);
  EXPECT_EQ(ErrorOf([&] { image.ScanLine(0); }), "");
  EXPECT_EQ(ErrorOf([&] { image.ScanLine(3); }), "");
  EXPECT_EQ(ErrorOf([&] { TBitmap().ScanLine(0); }), range);
}

// ---------------------------------------------------------------- reading

// 3 x 2 picture used throughout: six distinct colours.
constexpr int kW = 3, kH = 2;

// The sound file the cases start from. A row is 3 * 3 = 9 bytes padded to 12, so the pixels are 24
// bytes; the cases below count in these numbers.
BmpFields Base24() {
  BmpFields f;
  f.width = kW;
  f.height = kH;
  f.pixels = Rows24(kW, kH, PositionColour);
  return f;
}

struct ReadCase {
  const char* name;
  // A function and not the bytes themselves, so each file is built when its test runs and not
  // while the table is being initialised.
  std::function<Bytes()> file;
  std::string error;  // "" for success
  // Null in the rows that expect an error, which is why the test calls it only after a load meant
  // to succeed.
  PixelFn picture;    // what a successful load must hold (3 x 2)
};

// GoogleTest finds this by the parameter's type and prints the case's name with it; otherwise it
// would dump the struct's raw bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ReadTemplate : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTemplate, GivesThePictureOrTheError) {
  const ReadCase& c = GetParam();
  TempDir dir;
  WriteFile(dir / "t.bmp", c.file());
  TBitmap image;
  const std::string error = ErrorOf([&] { image.LoadFromFile(dir / "t.bmp"); });
  // An ASSERT, because after an unexpected result there may be no picture of 3 x 2 to compare.
  ASSERT_EQ(error, c.error);
  if (c.error.empty()) {
    image.SetPixelFormat(TPixelFormat::pf24bit);  // changes nothing at 24 bits
    ExpectPicture(image, kW, kH, c.picture);
  }
}

// The two ways a file is refused: its bytes run out while headers or colour table are being read,
// or its fields hold values that are not accepted. Both strings must stay above kReadCases, whose
// rows copy them: globals within a file are initialised in the order they are written.
const std::string kReadError = "EReadError: Stream read error";
const std::string kNotValid = "EInvalidGraphic: Bitmap image is not valid";

Bytes With(const std::function<void(BmpFields&)>& change) {
  BmpFields f = Base24();
  change(f);
  return BuildBmp(f);
}

// `count` must not be larger than the file. The headers are 14 + 40 bytes, so 13 ends inside the
// first and 30 inside the second.
Bytes Prefix(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

const ReadCase kReadCases[] = {
    {"BottomUp", [] { return With([](BmpFields&) {}); }, "", PositionColour},
    {"TopDown",
     [] {
       return With([](BmpFields& f) {
         // A negative height says that the top row is stored first. The rows are built in that
         // order as well, so the picture expected is the same as for the bottom-up file.
         f.height = -kH;
         f.pixels = Rows24(kW, kH, PositionColour, true);
       });
     },
     "", PositionColour},
    {"Header108", [] { return With([](BmpFields& f) { f.header_size = 108; }); }, "",
     PositionColour},
    {"Header124", [] { return With([](BmpFields& f) { f.header_size = 124; }); }, "",
     PositionColour},
    {"ColourTableIsReadPast",
     [] {
       return With([](BmpFields& f) {
         // Two colours of 4 bytes each. A 24-bit picture has no use for them, but they lie between
         // the header and the pixels, and taking them as pixels would shift the whole picture.
         f.clr_used = 2;
         f.colour_table = Bytes(8, 0x55);
       });
     },
     "", PositionColour},
    {"WrongFileSize", [] { return With([](BmpFields& f) { f.file_size = 12345678; }); }, "",
     PositionColour},
    {"SizeImageZeroTakesTheWholePicture",
     [] { return With([](BmpFields& f) { f.size_image = 0; }); }, "", PositionColour},
    {"SizeImageLargerThanThePicture",
     [] {
       return With([](BmpFields& f) {
         // The size claimed and the bytes present agree at 1000, though the picture needs only 24.
         // The 0xEE filler would show up in the pixels if the surplus were used.
         f.size_image = 1000;
         f.pixels.resize(1000, 0xEE);
       });
     },
     "", PositionColour},
    // bfOffBits is not consulted: a gap's bytes are the first pixel bytes.
    {"GapBeforeThePixelsIsTakenAsPixels",
     [] {
       return With([](BmpFields& f) {
         f.gap = {1, 2, 3};
         f.off_bits = 54 + 3;
       });
     },
     "",
     [](int x, int y) {
       // The stored bytes are shifted by three, so the bottom row's first
       // pixel is the gap and everything else moves one pixel on.
       const Bytes stored = [] {
         Bytes b = {1, 2, 3};
         const Bytes rows = Rows24(kW, kH, PositionColour);
         b.insert(b.end(), rows.begin(), rows.end());
         return b;
       }();
       // The bottom row is stored first, so y = 1 starts at byte 0 and y = 0 at byte 12. Pixel (0,
       // 1) is the gap itself, Rgb{3, 2, 1}. Pixel (0, 0) takes stored bytes 12 to 14, which are
       // bytes 9 to 11 of the rows: the padding of the bottom row.
       const std::size_t at = static_cast<std::size_t>((kH - 1 - y) * 12 + 3 * x);
       return Rgb{stored[at + 2], stored[at + 1], stored[at]};
     }},
    // Rows the file does not supply keep their initial value, black; stored
    // bottom row first, those are the top rows.
    {"ShortPixelDataLeavesTheTopRowBlack",
     [] { return With([](BmpFields& f) { f.pixels.resize(12); }); }, "",
     [](int x, int y) {
       // 12 bytes are one stored row, and the first stored row is y = 1.
       return y == 1 ? PositionColour(x, y) : Rgb{0, 0, 0};
     }},
    {"SizeImageSmallerTakesOnlyThatMuch",
     [] { return With([](BmpFields& f) { f.size_image = 12; }); }, "",
     [](int x, int y) {
       // The file holds all 24 bytes here, but the header's size says 12. The smaller number wins,
       // so the top row stays black although its bytes are there.
       return y == 1 ? PositionColour(x, y) : Rgb{0, 0, 0};
     }},
    {"HeadersOnly", [] { return With([](BmpFields& f) { f.pixels.clear(); }); }, "", Black},
    {"OneByte", [] { return Prefix(With([](BmpFields&) {}), 1); }, kReadError, nullptr},
    {"ThirteenBytes", [] { return Prefix(With([](BmpFields&) {}), 13); }, kReadError, nullptr},
    {"EndsInsideTheInfoHeader", [] { return Prefix(With([](BmpFields&) {}), 30); }, kReadError,
     nullptr},
    {"NotBM", [] { return With([](BmpFields& f) {
                     f.type = {'B', 'A'};
                   }); }, kNotValid, nullptr},
    {"NotBMInAFileHeaderAlone", [] { return Bytes{'M', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; },
     kNotValid, nullptr},
    {"PlanesZero", [] { return With([](BmpFields& f) { f.planes = 0; }); }, kNotValid, nullptr},
    {"PlanesTwo", [] { return With([](BmpFields& f) { f.planes = 2; }); }, kNotValid, nullptr},
    {"EndsInsideTheColourTable",
     [] {
       return With([](BmpFields& f) {
         f.clr_used = 4;
         f.colour_table = Bytes(10, 0);
         // Four colours need 16 bytes and the table has 10. With the 24 pixel bytes left in, the
         // missing 6 would be read from them and the file would not end early.
         f.pixels.clear();
       });
     },
     kReadError, nullptr},
    {"HugeColourCount", [] { return With([](BmpFields& f) { f.clr_used = 0xFFFFFFFFu; }); },
     kReadError, nullptr},
    {"HeaderSizeBelow40", [] { return With([](BmpFields& f) { f.header_size = 20; }); }, kNotValid,
     nullptr},
    {"HugeHeaderSize", [] { return With([](BmpFields& f) { f.header_size = 0xFFFFFFF0u; }); },
     kReadError, nullptr},
    {"WidthZero", [] { return With([](BmpFields& f) { f.width = 0; }); }, kNotValid, nullptr},
    {"WidthNegative", [] { return With([](BmpFields& f) { f.width = -3; }); }, kNotValid, nullptr},
    {"HeightZero", [] { return With([](BmpFields& f) { f.height = 0; }); }, kNotValid, nullptr},
    // Sizes past the storage cap are refused before anything is allocated.
    {"HeightMostNegative", [] { return With([](BmpFields& f) { f.height = INT_MIN; }); }, kNotValid,
     nullptr},
    {"AbsurdSize",
     [] {
       return With([](BmpFields& f) {
         // 300000 bytes a row times 100000 rows are 30,000,000,000, which does not fit in 32 bits;
         // a size computed in 32 bits would wrap to a smaller number before being compared with
         // the cap.
         f.width = 100000;
         f.height = 100000;
       });
     },
     kNotValid, nullptr},
    {"WidestPossible", [] { return With([](BmpFields& f) { f.width = INT_MAX; }); }, kNotValid,
     nullptr},
};

// The last argument names each test after its case instead of its index. GoogleTest wants these
// names unique and made of letters and digits, so a new row's name has to keep to that.
INSTANTIATE_TEST_SUITE_P(Variants, ReadTemplate, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The cap holds the 24-bit image, whatever the file stores: exactly the cap
// loads, one byte less is refused. 32 pixels at 1 bit are 4 stored bytes a
// row but 96 at 24 bits.
TEST(ReadTemplateFile, TwentyFourBitImageUpToTheCapLoads) {
  struct Case {
    std::uint16_t bit_count;
    std::int32_t width, height;
    std::uint64_t cap;
    std::string error;
  };
  // The caps follow from the padded 24-bit rows: 3 pixels give 12 bytes, times 2 rows 24; 32
  // pixels give 96, times 2 rows 192; 5 pixels give 15, padded to 16, times 3 rows 48. The
  // negative height counts by its size, not its sign.
  const Case cases[] = {
      {24, 3, 2, 24, ""},         {24, 3, 2, 23, kNotValid}, {1, 32, 2, 192, ""},
      {1, 32, 2, 191, kNotValid}, {8, 5, -3, 48, ""},  // top-down: three rows all the same
      {8, 5, -3, 47, kNotValid},
  };
  for (const Case& c : cases) {
    BmpFields f;
    f.bit_count = c.bit_count;
    f.width = c.width;
    f.height = c.height;
    const int rows = c.height < 0 ? -c.height : c.height;
    if (c.bit_count == 24) {
      f.pixels = Rows24(c.width, rows, PositionColour);
    } else {
      // Below 24 bits the pixels are indexes. Two colours are enough, and every index is 1,
      // because only the size matters here and not the picture.
      f.colour_table = ColourTable({{0, 0, 0}, {9, 9, 9}});
      f.clr_used = 2;
      f.pixels = IndexRows(c.width, rows, c.bit_count, [](int, int) { return 1u; });
    }
    const Bytes file = BuildBmp(f);
    TMemoryStream stream(file.data(), file.size());
    TBitmap image;
    EXPECT_EQ(ErrorOf([&] { image.LoadFromStream(stream, c.cap); }), c.error)
        << c.bit_count << " bits, " << c.width << " x " << c.height << ", cap " << c.cap;
  }
  // A new image is held to the cap too, before anything is allocated:
  // 10000 x 35792 at 24 bits is 1,073,760,000 bytes, just past 2^30.
  TBitmap image;
  image.SetPixelFormat(TPixelFormat::pf24bit);
  image.SetWidth(10000);
  // One row less, 35791 of 30000 bytes each, is 1,073,730,000 and stays under 2^30 =
  // 1,073,741,824. Setting the width alone asks for no storage, since the height is still 0. The
  // error differs from a file's: here the caller asked for the size.
  EXPECT_EQ(ErrorOf([&] { image.SetHeight(35792); }), "EOutOfResources: Out of system resources");
}

TEST(ReadTemplateFile, EmptyFileIsAnEmptyImage) {
  TempDir dir;
  WriteFile(dir / "t.bmp", {});
  // No bytes at all is a valid, empty image, while a single byte is already a read error. Setting
  // the pixel format afterwards must not bring pixels into being.
  TBitmap image;
  image.LoadFromFile(dir / "t.bmp");
  EXPECT_TRUE(image.Empty());
  image.SetPixelFormat(TPixelFormat::pf24bit);
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(ErrorOf([&] { image.ScanLine(0); }),
            "EInvalidGraphicOperation: Scan line index out of range");
}

TEST(ReadTemplateFile, EveryPrefixOfTheHeadersFailsCleanly) {
  const Bytes file = With([](BmpFields& f) {
    f.clr_used = 3;
    f.colour_table = Bytes(12, 1);
  });
  TempDir dir;
  // Three colours of 4 bytes end at byte 66. From there on the headers are complete and missing
  // pixels are no error, so the loop stops at 65; it starts at 1 because an empty file loads.
  for (std::size_t n = 1; n < 54 + 12; ++n) {
    WriteFile(dir / "t.bmp", Prefix(file, n));
    TBitmap image;
    EXPECT_EQ(ErrorOf([&] { image.LoadFromFile(dir / "t.bmp"); }), kReadError) << n << " bytes";
  }
}

TEST(ReadTemplateFile, MissingOrFolderCannotBeOpened) {
  TempDir dir;
  TBitmap image;
  EXPECT_EQ(ErrorOf([&] { image.LoadFromFile(dir / "none.bmp"); }),
            "EFOpenError: Cannot open file " + (dir / "none.bmp"));
  // POSIX lets a folder be opened for reading and fails only at the read, so the folder has to be
  // recognised when it is opened to get the same error as a missing file.
  EXPECT_EQ(ErrorOf([&] { image.LoadFromFile(dir.path()); }),
            "EFOpenError: Cannot open file " + dir.path());
}

TEST(ReadTemplateFile, FailedLoadKeepsThePreviousPicture) {
  TempDir dir;
  WriteFile(dir / "good.bmp", Bmp24(kW, kH, PositionColour));
  WriteFile(dir / "bad.bmp", With([](BmpFields& f) { f.planes = 2; }));
  TBitmap image;
  image.LoadFromFile(dir / "good.bmp");
  // The bad file is refused for its two planes while its size matches the good one's. The image
  // must therefore not be touched until the new file has been accepted.
  EXPECT_NE(ErrorOf([&] { image.LoadFromFile(dir / "bad.bmp"); }), "");
  ExpectPicture(image, kW, kH, PositionColour);
}

TEST(ReadTemplateFile, ExtensionPlaysNoPart) {
  TempDir dir;
  WriteFile(dir / "template", Bmp24(kW, kH, PositionColour));
  TBitmap image;
  image.LoadFromFile(dir / "template");
  ExpectPicture(image, kW, kH, PositionColour);
}

// Memory that runs out inside the loader, in whatever the decoding takes, is
// the tool's own error, raised at a place inside the loader like every other.
TEST(ReadTemplateFile, MemoryRunningOutWhileLoadingIsOutOfResources) {
  class Exhausted : public TMemoryStream {
   public:
    using TMemoryStream::TMemoryStream;
    // The first read already fails, as an allocation inside the decoding would. The loader has to
    // catch std::bad_alloc and throw its own error; if the standard exception came through, the
    // handler below would not match and the test would fail.
    std::size_t Read(void*, std::size_t) override { throw std::bad_alloc(); }
  };
  const Bytes file = BuildBmp(Base24());
  Exhausted stream(file.data(), file.size());
  TBitmap image;
  // Caught by hand and not through ErrorOf, because the address the error carries is checked as
  // well as its text.
  try {
    image.LoadFromStream(stream);
    FAIL() << "loaded";
  } catch (const EOutOfResources& error) {
    EXPECT_EQ(error.Message(), "Out of system resources");
    EXPECT_NE(error.Address(), 0u);
  }
}

// The 24-bit rows are the file's rows, byte for byte, padding included.
TEST(ReadTemplateFile, RowsAreTheFilesBytes) {
  TempDir dir;
  BmpFields f = Base24();
  // The 24 values run from 0 to 161, all different and within a byte. The padding at bytes 9 to 11
  // becomes 63, 70 and 77, so a loader that clears or skips the padding is noticed.
  for (std::size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = static_cast<std::uint8_t>(i * 7);
  WriteFile(dir / "t.bmp", BuildBmp(f));
  TBitmap image;
  image.LoadFromFile(dir / "t.bmp");
  image.SetPixelFormat(TPixelFormat::pf24bit);
  ASSERT_EQ(image.Stride(), 12u);
  // Row 1 is the bottom one and comes first in the file. Comparing all 12 bytes, not just the 9 of
  // the pixels, takes in the padding.
  EXPECT_EQ(std::memcmp(image.ScanLine(1), f.pixels.data(), 12), 0);
  EXPECT_EQ(std::memcmp(image.ScanLine(0), f.pixels.data() + 12, 12), 0);
}

}  // namespace
}  // namespace dravex::test
