// Reading PNG templates: files built chunk by chunk with one fault each are
// refused and say where; files the format allows, with what the cut passes
// over, are read and noted; the kinds convert as the cut wants them; and
// check names the kind, the fault and what it noted.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "app/layout.h"
#include "bitmap/bitmap.h"
#include "bitmap/load_notes.h"
#include "bitmap/png_filters.h"
#include "kit/commands/commands.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "support/png_builder.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

// 4 x 3 pixels of 8-bit RGB; pixel (x, y) is red x, green y, blue 7.
constexpr int kW = 4, kH = 3;
// A stored row is one filter byte and 4 x 3 = 12 samples, 13 bytes in all, so the three rows take
// 39. Fewer rows give a stream that ends early for the 4 x 3 header of SmallIhdr; a nonzero
// `filter` spoils row 1 alone and leaves row 0 readable.
Bytes SmallRows(int rows = kH, std::uint8_t filter = 0) {
  Bytes out = StoredRows(rows, [](int y) {
    Bytes row;
    for (int x = 0; x < kW; ++x) {
      // One push at a time: g++ 12 takes an insert of a list here for an overflow.
      row.push_back(static_cast<std::uint8_t>(x));
      row.push_back(static_cast<std::uint8_t>(y));
      row.push_back(7);
    }
    return row;
  });
  // Needs at least two rows: index 4 x 3 + 1 = 13 is the first byte behind row 0, and with one row
  // it would lie past the end of `out`.
  if (filter != 0) out[static_cast<std::size_t>(kW * 3 + 1)] = filter;  // row 1's filter byte
  return out;
}
// An IHDR chunk is 4 bytes of length, 4 of type, 13 of data and 4 of CRC, 25 in all. Behind the 8
// bytes of the signature the next chunk therefore starts at byte 33, the offset that many of the
// expected texts name.
PngChunk SmallIhdr() { return Ihdr(kW, kH, 8, 2); }
PngChunk SmallIdat() { return {"IDAT", Deflated(SmallRows())}; }
PngChunk Iend() { return {"IEND", {}}; }
// The zero byte parts the keyword "a" from the text "b". The lower-case first letter of the type
// makes the chunk ancillary, so a reader may pass over a damaged one. With 3 bytes of data it
// takes 15 bytes in the file.
PngChunk Text() { return {"tEXt", {'a', 0, 'b'}}; }
// Entry i is (10 * i, 1, 2), so the entries differ in red; red wraps round past entry 25. The
// chunk takes 12 + 3 * entries bytes, which the offsets in the expected texts count on. PNG allows
// 1 to 256 entries, and nothing here holds the caller to that.
PngChunk Palette(int entries) {
  PngChunk chunk{"PLTE", {}};
  for (int i = 0; i < entries; ++i) {
    // One push at a time, as in SmallRows.
    chunk.data.push_back(static_cast<std::uint8_t>(10 * i));
    chunk.data.push_back(1);
    chunk.data.push_back(2);
  }
  return chunk;
}
// The chunks of `before` go between IHDR and IDAT, so the first of them stands at byte 33; those
// of `after` go between IDAT and IEND. With neither, the file is the plain 4 x 3 picture, to which
// the tests add one peculiarity at a time.
Bytes Sound(const std::vector<PngChunk>& before = {}, const std::vector<PngChunk>& after = {}) {
  std::vector<PngChunk> chunks{SmallIhdr()};
  chunks.insert(chunks.end(), before.begin(), before.end());
  chunks.push_back(SmallIdat());
  chunks.insert(chunks.end(), after.begin(), after.end());
  chunks.push_back(Iend());
  return BuildPng(chunks);
}

// Fills up with zero bytes; a `size` below the file's own would cut it instead. The tests pad a
// bare signature to 14 bytes because a shorter file ends in EReadError. The 6 zeros behind the
// signature are too few for a chunk's 8 bytes of length and type, so no chunk is found.
Bytes Padded(Bytes file, std::size_t size) {
  file.resize(size, 0);
  return file;
}

// The outcome of one load. `error` stays empty when the load succeeds, and `notes` is of use
// either way: after a refusal it holds the fault, after a success what was passed over.
struct Loaded {
  bool read = false;
  std::string error;  // class and message
  TBitmap image;
  LoadNotes notes;
};

// Runs the load from memory and turns an exception into text, so that a test can compare a refusal
// like any other value. The notes belong to `loaded`, outside the try block, and so what the
// reader wrote into them before it threw is still there afterwards. `read` is set behind the call,
// which a throw skips.
Loaded Load(const Bytes& file, std::uint64_t cap = kMaxPixelBytes) {
  Loaded loaded;
  TMemoryStream stream(file.data(), file.size());
  try {
    loaded.image.LoadTemplateFromStream(stream, cap, &loaded.notes);
    loaded.read = true;
  } catch (const Exception& error) {
    loaded.error = std::string(error.ClassName()) + ": " + error.Message();
  }
  return loaded;
}

struct FaultCase {
  const char* name;
  Bytes file;
  std::string fault;  // the whole text, or its start when it ends in "..."
};

// Offsets in the expected texts count from the first byte of the file, signature included.
// Whatever stands behind the IDAT chunk is computed from idat.size(), since the compressed length
// is zlib's to choose; the 12 added there is a chunk's length, type and CRC.
TEST(PngReader, WhatIsNotSoundIsRefusedAndSaysWhere) {
  // Three rows of this header need 3 x (1 + 4 x 6) = 75 bytes, but SmallIdat inflates to 39. Row 0
  // takes 25 of them and row 1 finds only 14, hence "at row 1 of 3".
  const PngChunk rgb16 = Ihdr(kW, kH, 16, 2);
  PngChunk bad_ihdr = SmallIhdr();
  bad_ihdr.bad_crc = true;
  PngChunk bad_idat = SmallIdat();
  bad_idat.bad_crc = true;
  PngChunk bad_plte = Palette(4);
  bad_plte.bad_crc = true;
  PngChunk bad_iend = Iend();
  bad_iend.bad_crc = true;
  PngChunk long_ihdr = SmallIhdr();
  long_ihdr.data.push_back(0);
  const Bytes idat = SmallIdat().data;
  // Five bytes of data make a chunk of 17, so the text chunk put between the halves starts at 33 +
  // 17 = 50 and, being 15 long, ends at 65, where the second half is reported. The two halves
  // joined are the sound stream, so the gap between them is the one fault.
  const PngChunk first_half{"IDAT", Bytes(idat.begin(), idat.begin() + 5)};
  const PngChunk second_half{"IDAT", Bytes(idat.begin() + 5, idat.end())};
  // Only pass 1 of an interlaced 8 x 8 greyscale picture: its one pixel.
  const PngChunk pass_one{"IDAT", Deflated({0, 200})};
  // What is left still declares the chunk's length but holds none of its data, so not even row 0
  // can be filled.
  Bytes cut_in_data = Sound();
  cut_in_data.resize(8 + 25 + 8);  // behind the IDAT chunk's length and type
  // The last byte of a zlib stream belongs to its Adler-32 check value. Flipping one bit there
  // leaves the rows intact, so the fault shows only after the last row. It is changed before
  // BuildPng runs, so that the chunk's own CRC fits the changed data and is not what gets
  // reported.
  PngChunk wrong_adler = SmallIdat();
  wrong_adler.data.back() ^= 1;
  // A chunk's length is big-endian and was 0, so its first byte alone turns it into 0x80000000,
  // one more than the format's largest length of 2^31 - 1. The type behind it stays whole, which
  // lets the report name the chunk.
  Bytes huge_length = BuildPng({SmallIhdr(), {"tEXt", {}}});
  huge_length[33] = 0x80;  // tEXt's length: 2^31

  // The rows and offsets follow from the sizes. A second PLTE stands at 33 + 12 + 2 x 3 = 51.
  // SmallRows(2) fills rows 0 and 1, so the data ends at row 2. In the interlaced case the one
  // pixel of pass 1 uses up both bytes, so pass 2 fails at once; its row is counted in the whole
  // picture, "of 8", not in the pass.
  const FaultCase cases[] = {
      {"IHDR's CRC", BuildPng({bad_ihdr, SmallIdat(), Iend()}),
       "its IHDR chunk at byte 8 has a wrong CRC"},
      {"IDAT's CRC", BuildPng({SmallIhdr(), bad_idat, Iend()}),
       "its IDAT chunk at byte 33 has a wrong CRC"},
      {"PLTE's CRC", BuildPng({Ihdr(kW, kH, 8, 3), bad_plte, {"IDAT", Deflated(Bytes(16, 0))}}),
       "its PLTE chunk at byte 33 has a wrong CRC"},
      {"IEND's CRC", BuildPng({SmallIhdr(), SmallIdat(), bad_iend}),
       "its IEND chunk at byte " + std::to_string(33 + 12 + idat.size()) + " has a wrong CRC"},
      {"an unknown critical chunk", Sound({{"ABCD", {1, 2}}}),
       "its ABCD chunk at byte 33 is a critical chunk that PNG does not have"},
      {"a chunk named by no letters", Sound({{"AB1D", {1, 2}}}),
       "the chunk at byte 33 has no name of four letters: the file is damaged"},
      {"a length past the format's limit", huge_length,
       "its tEXt chunk at byte 33 declares 2147483648 bytes, more than PNG allows"},
      {"IHDR not first", BuildPng({Text(), SmallIhdr(), SmallIdat(), Iend()}),
       "its tEXt chunk at byte 8 comes before the IHDR chunk, which must be first"},
      {"no chunk, the file long enough for a BMP's header", Padded(BuildPng({}), 14),
       "it has no IHDR chunk: the file ends behind its signature"},
      {"a second IHDR", Sound({SmallIhdr()}), "its IHDR chunk at byte 33 is a second IHDR chunk"},
      {"IHDR of 14 bytes", BuildPng({long_ihdr, SmallIdat(), Iend()}),
       "its IHDR chunk is 14 bytes long, not 13"},
      {"colour type 1", BuildPng({Ihdr(kW, kH, 8, 1), SmallIdat(), Iend()}),
       "its IHDR chunk declares colour type 1 at bit depth 8, which PNG does not have"},
      {"RGB at 4 bits", BuildPng({Ihdr(kW, kH, 4, 2), SmallIdat(), Iend()}),
       "its IHDR chunk declares colour type 2 at bit depth 4, which PNG does not have"},
      {"interlace method 2", BuildPng({Ihdr(kW, kH, 8, 2, 2), SmallIdat(), Iend()}),
       "its IHDR chunk declares compression 0, filter method 0 and interlace 2, which PNG does "
       "not have"},
      {"width 0", BuildPng({Ihdr(0, kH, 8, 2), SmallIdat(), Iend()}),
       "its IHDR chunk declares 0 x 3 pixels, which PNG does not have"},
      {"a width past 2^31 - 1", BuildPng({Ihdr(0x80000000u, 1, 8, 2), SmallIdat(), Iend()}),
       "its IHDR chunk declares 2147483648 x 1 pixels, which PNG does not have"},
      {"more than the cut can hold", BuildPng({Ihdr(100000, 100000, 8, 2), SmallIdat(), Iend()}),
       "its IHDR chunk declares 100000 x 100000 pixels, more than dravex can hold"},
      {"a palette picture with no PLTE",
       BuildPng({Ihdr(kW, kH, 8, 3), {"IDAT", Deflated(Bytes(16, 0))}, Iend()}),
       "its IDAT chunk at byte 33 comes before any PLTE chunk, which a palette picture needs "
       "first"},
      {"PLTE after the image data", Sound({}, {Palette(2)}),
       "its PLTE chunk at byte " + std::to_string(33 + 12 + idat.size()) +
           " comes after the image data, not before it"},
      {"a second PLTE", BuildPng({Ihdr(kW, kH, 8, 3), Palette(2), Palette(2)}),
       "its PLTE chunk at byte 51 is a second PLTE chunk"},
      {"a PLTE of 4 bytes", BuildPng({Ihdr(kW, kH, 8, 3), {"PLTE", {1, 2, 3, 4}}}),
       "its PLTE chunk at byte 33 is 4 bytes long, which is no palette of 1 to 256 colours"},
      {"a greyscale picture with a palette", BuildPng({Ihdr(kW, kH, 8, 0), Palette(2)}),
       "its PLTE chunk at byte 33 gives a greyscale picture a palette"},
      {"IDAT chunks apart", BuildPng({SmallIhdr(), first_half, Text(), second_half, Iend()}),
       "its IDAT chunk at byte 65 comes after other chunks that follow the image data; its IDAT "
       "chunks must follow one another"},
      {"no image data", BuildPng({SmallIhdr(), Iend()}),
       "it has no IDAT chunk: there is no image data"},
      {"image data ending early", BuildPng({SmallIhdr(), {"IDAT", Deflated(SmallRows(2))}, Iend()}),
       "its image data ends early, at row 2 of 3"},
      {"the file ending inside it", cut_in_data,
       "its image data ends early, at row 0 of 3: the file ends there"},
      {"an interlaced picture's data ending early",
       BuildPng({Ihdr(8, 8, 8, 0, 1), pass_one, Iend()}),
       "its image data ends early, at row 0 of 8 in interlace pass 2 of 7"},
      {"data that does not inflate", BuildPng({SmallIhdr(), {"IDAT", Bytes(20, 0xFF)}, Iend()}),
       "its image data does not inflate at row 0 of 3: zlib says ..."},
      {"a row's filter type 5",
       BuildPng({SmallIhdr(), {"IDAT", Deflated(SmallRows(kH, 5))}, Iend()}),
       "its image data's row 1 of 3 has filter type 5, which PNG does not have"},
      {"16-bit rows at half their length", BuildPng({rgb16, SmallIdat(), Iend()}),
       "its image data ends early, at row 1 of 3"},
      {"a wrong check value behind the last row", BuildPng({SmallIhdr(), wrong_adler, Iend()}),
       "its image data does not inflate at the end, after its last row: zlib says incorrect "
       "data check"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded = Load(c.file);
    // dravex's report is the one of any file it cannot read.
    EXPECT_EQ(loaded.error, "EInvalidGraphic: Bitmap image is not valid");
    // The fault is read through this optional, so an empty one has to end the test here.
    ASSERT_TRUE(loaded.notes.png.has_value());
    const std::string& fault = loaded.notes.png->fault;
    const std::string expected = c.fault;
    // A text ending in "..." is compared without those three characters, which leaves the wording
    // of zlib's own message open. The fault must still be longer than that start, so a message has
    // to follow it.
    if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
      EXPECT_EQ(fault.substr(0, expected.size() - 3), expected.substr(0, expected.size() - 3));
      EXPECT_GT(fault.size(), expected.size() - 3);
    } else {
      EXPECT_EQ(fault, expected);
    }
    // A refusal leaves no half-decoded picture behind, even when rows were read before the fault
    // was met.
    EXPECT_TRUE(loaded.image.Empty());
    // Without notes, the same refusal.
    EXPECT_EQ(Load(c.file).error, loaded.error);
  }
}

// The size is refused before any storage is taken: the cap the fuzzer uses
// holds neither the picture nor, for a wide 16-bit RGBA one, its two rows;
// at the cut's own cap the stored rows have a far smaller cap of their own
// (32 MiB for the two), while the picture has the whole.
TEST(PngReader, SizesPastTheCapAreRefusedFromTheHeader) {
  // With 1 MiB = 1,048,576 bytes, 512 x 682 x 3 = 1,047,552 fits and one row more, 1,049,088, does
  // not. For the 16-bit RGBA widths the two stored rows decide: 2 x 800,001 is too much, 2 x
  // 480,001 = 960,002 is not.
  constexpr std::uint64_t kSmallCap = 1 << 20;
  struct Case {
    std::uint32_t width, height;
    std::uint8_t depth, colour_type;
    std::uint64_t cap;
    bool read;
  };
  // At the cut's own cap the limit on two stored rows is 33,554,432 bytes. A width of 2,097,151
  // needs 2 x 16,777,209 = 33,554,418; one pixel more needs 33,554,434 and is refused.
  const Case cases[] = {
      {512, 682, 8, 2, kSmallCap, true},   // 512 x 682 x 3 bytes: within 1 MiB
      {512, 683, 8, 2, kSmallCap, false},  // just past it
      // One row of 300 kB at 24 bits, 800 kB stored: two of them too many.
      {100000, 1, 16, 6, kSmallCap, false},
      {60000, 1, 16, 6, kSmallCap, true},
      // Two stored rows of 8 x 2,097,151 + 1 bytes: exactly 32 MiB.
      {2097151, 1, 16, 6, kMaxPixelBytes, true},
      {2097152, 1, 16, 6, kMaxPixelBytes, false},
      // A picture of 1,000,000,000 bytes, within the cut's cap, whose two
      // stored rows would take 1 GiB.
      {67000000, 5, 16, 6, kMaxPixelBytes, false},
      // 8-bit RGB of 24 MiB, a picture of 12 MiB: the width of such a cap.
      {4000000, 3, 8, 2, kMaxPixelBytes, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // The bytes of one stored row, filter byte included: 100000 x 16 / 8 x 4 + 1 = 800,001. The
    // formula holds for the two colour types of this table, 6 with four samples and 2 with three,
    // at whole bytes a sample.
    const std::uint64_t row =
        1 + std::uint64_t{c.width} * c.depth / 8 * (c.colour_type == 6 ? 4 : 3);
    // A refused size is refused before any data: one byte of it is enough.
    const Bytes rows(c.read ? static_cast<std::size_t>(row * c.height) : 1, 0);
    // The rows are all zero bytes, which reads as filter type 0 and samples of 0, so the same
    // filler is sound image data for any size in the table.
    const Loaded loaded = Load(
        BuildPng(
            {Ihdr(c.width, c.height, c.depth, c.colour_type), {"IDAT", Deflated(rows)}, Iend()}),
        c.cap);
    EXPECT_EQ(loaded.read, c.read) << loaded.notes.png->fault;
    if (!c.read) {
      // The text matters as much as the refusal: the single byte of image data would also fail,
      // but as data that ends early. Blaming the IHDR chunk shows that the size was judged first.
      EXPECT_EQ(loaded.notes.png->fault, "its IHDR chunk declares " + std::to_string(c.width) +
                                             " x " + std::to_string(c.height) +
                                             " pixels, more than dravex can hold");
    }
  }
}

// Each case must give the same 4 x 3 picture as the sound file; what sets the cases apart is the
// notes. A change that makes the reader stricter shows here as a refusal, one that makes it
// quieter as a missing note.
TEST(PngReader, WhatTheCutPassesOverIsReadAndNoted) {
  PngChunk bad_text = Text();
  bad_text.bad_crc = true;
  Bytes no_end = BuildPng({SmallIhdr(), SmallIdat()});
  Bytes cut_in_text = BuildPng({SmallIhdr(), SmallIdat(), Text()});
  // Takes away two of the four bytes of the text chunk's CRC, so the chunk is unfinished. That
  // counts as a missing end, not as a chunk with a wrong CRC, and so nothing is expected in
  // `skipped`.
  cut_in_text.resize(cut_in_text.size() - 2);
  const Bytes idat = SmallIdat().data;
  std::vector<PngChunk> one_byte_chunks{SmallIhdr()};
  // Cuts the stream at every byte, within zlib's two-byte header and its check value too, so the
  // reader must carry the state of inflating from one chunk to the next.
  for (std::uint8_t byte : idat) one_byte_chunks.push_back({"IDAT", {byte}});
  one_byte_chunks.push_back(Iend());
  // The zlib stream goes on past the last row: a little, or past 1 MiB.
  Bytes longer = SmallRows();
  // A hundred bytes too many are read to the end of the stream and leave `data_end` at kWhole.
  longer.insert(longer.end(), 100, 9);
  Bytes much_longer = SmallRows();
  // One byte more than 1 MiB behind the rows: here the reader stops looking for the end and
  // reports kGoesOn, though the stream itself is complete.
  much_longer.insert(much_longer.end(), (1 << 20) + 1, 0);
  // The stream without its check value, and without its last block.
  PngChunk no_adler = SmallIdat();
  // The Adler-32 value is the last 4 bytes of a zlib stream. The compressed blocks before it are
  // complete, so every row can still be inflated.
  no_adler.data.resize(no_adler.data.size() - 4);
  // Deflated gives a finished stream, so the open one is made by hand. The braces zero the
  // structure, which zlib needs before deflateInit: null allocator fields select its own
  // allocator.
  z_stream z{};
  deflateInit(&z, Z_DEFAULT_COMPRESSION);
  Bytes rows = SmallRows(), open_stream(200);
  z.next_in = rows.data();
  z.avail_in = static_cast<uInt>(rows.size());
  z.next_out = open_stream.data();
  z.avail_out = static_cast<uInt>(open_stream.size());
  deflate(&z, Z_SYNC_FLUSH);  // every row out, in a block that is not the last
  // `avail_out` is what deflate left unused of the 200 bytes, so taking it away keeps just what
  // was written. The 39 bytes of input leave ample room.
  open_stream.resize(open_stream.size() - z.avail_out);
  deflateEnd(&z);

  // `end_missing` concerns the IEND chunk and `data_end` the zlib stream inside the IDAT chunks;
  // the two are independent, and a case can have either one without the other. `data_end` has a
  // default because most cases have a whole stream.
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::string> colour_chunks, skipped;
    bool end_missing;
    PngDataEnd data_end = PngDataEnd::kWhole;
  };
  const Case cases[] = {
      {"a sound file", Sound(), {}, {}, false},
      {"an ancillary chunk with a wrong CRC",
       Sound({bad_text}),
       {},
       {"tEXt (its CRC is wrong)"},
       false},
      {"the colour-space chunks",
       Sound({{"gAMA", {0, 0, 0xB1, 0x8F}}, {"iCCP", {'p', 0, 0, 1}}, {"sRGB", {0}}}),
       {"gAMA", "iCCP", "sRGB"},
       {},
       false},
      {"a chunk no reader knows", Sound({{"prVt", {1, 2, 3}}}), {}, {}, false},
      {"IEND missing", no_end, {}, {}, true},
      {"the file ending inside a chunk after the image data", cut_in_text, {}, {}, true},
      {"image data in chunks of one byte", BuildPng(one_byte_chunks), {}, {}, false},
      {"image data longer than the rows",
       BuildPng({SmallIhdr(), {"IDAT", Deflated(longer)}, Iend()}),
       {},
       {},
       false},
      {"tRNS after the image data",
       Sound({}, {{"tRNS", {0, 1, 0, 1, 0, 1}}}),
       {},
       {"tRNS (it comes after the image data)"},
       false},
      {"tRNS of the wrong length",
       Sound({{"tRNS", {0, 1}}}),
       {},
       {"tRNS (it is 2 bytes long, not 6)"},
       false},
      {"a second tRNS, the first taken",
       Sound({{"tRNS", {0, 1, 0, 1, 0, 1}}, {"tRNS", {0, 1, 0, 2, 0, 7}}}),
       {},
       {"tRNS (it is a second tRNS chunk)"},
       false},
      {"a second tRNS, the first read past",
       Sound({{"tRNS", {0, 1}}, {"tRNS", {0, 1, 0, 2, 0, 7}}}),
       {},
       {"tRNS (it is 2 bytes long, not 6)", "tRNS (it is a second tRNS chunk)"},
       false},
      {"an RGB tRNS past 8 bits",
       Sound({{"tRNS", {0, 1, 1, 2, 0, 7}}}),
       {},
       {"tRNS (its green value 258 is past the largest of 8 bits, 255)"},
       false},
      {"image data going on past 1 MiB",
       BuildPng({SmallIhdr(), {"IDAT", Deflated(much_longer)}, Iend()}),
       {},
       {},
       false,
       PngDataEnd::kGoesOn},
      {"image data without its check value",
       BuildPng({SmallIhdr(), no_adler, Iend()}),
       {},
       {},
       false,
       PngDataEnd::kEndMissing},
      {"image data without its last block",
       BuildPng({SmallIhdr(), {"IDAT", open_stream}, Iend()}),
       {},
       {},
       false,
       PngDataEnd::kEndMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded loaded = Load(c.file);
    // Stops at the first refusal, since there is no picture to compare after it.
    ASSERT_TRUE(loaded.read) << loaded.error << " " << loaded.notes.png->fault;
    ExpectPicture(loaded.image, kW, kH, [](int x, int y) {
      return Rgb{std::uint8_t(x), std::uint8_t(y), 7};
    });
    EXPECT_EQ(loaded.notes.png->colour_chunks, c.colour_chunks);
    EXPECT_EQ(loaded.notes.png->skipped, c.skipped);
    EXPECT_EQ(loaded.notes.png->end_missing, c.end_missing);
    EXPECT_EQ(loaded.notes.png->data_end, c.data_end);
    // The tRNS values are chosen to give a mistake away. Taking the second chunk, (1, 2, 7), would
    // mark pixel (1, 2), while the first, (1, 1, 1), matches nothing as every blue is 7. Likewise
    // a green of 258 cut down to 8 bits would become 2 and match that same pixel.
    EXPECT_FALSE(loaded.notes.not_opaque.Any());
  }
}

// One row of four pixels of each kind: the colour each becomes, and which
// of them check is told are transparent or past the palette.
TEST(PngReader, EveryKindBecomesTheColoursTheCutWants) {
  // `row` holds the packed samples without the filter byte, which the loop below puts in front.
  // `before` goes between IHDR and IDAT, the place for a palette and for tRNS. In the two mark
  // strings character x stands for pixel x, '.' being unmarked.
  struct Case {
    const char* name;
    std::uint8_t depth, colour_type;
    Bytes row;
    std::vector<PngChunk> before;
    std::vector<Rgb> colours;
    std::string transparent, past_palette;  // one letter a pixel: 'x' marked
    std::vector<std::string> skipped = {};
  };
  const Rgb black{0, 0, 0};
  const auto grey = [](std::uint8_t v) { return Rgb{v, v, v}; };
  // Three entries on purpose: a 2-bit index can reach 3, one past the last, which must come out
  // black and be marked.
  const PngChunk three{"PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  // Samples are packed from the high bits down: 0b00011011 is 0, 1, 2, 3, which as 2-bit greys
  // become 0, 0x55, 0xAA and 0xFF. Colours of 16 bits keep their high byte, but transparency is
  // judged on all 16: 0x12AB and 0x12AC both turn into grey 0x12, and a tRNS of 0x12AB marks only
  // the first. In the same way an alpha of 0xFFFE is marked although its high byte is 255. A tRNS
  // shorter than the palette leaves the remaining entries opaque.
  const Case cases[] = {
      {"greyscale, 1 bit",
       1,
       0,
       {0b1010'0000},
       {},
       {grey(255), grey(0), grey(255), grey(0)},
       "....",
       "...."},
      {"greyscale, 2 bits by bit replication",
       2,
       0,
       {0b0001'1011},
       {},
       {grey(0), grey(0x55), grey(0xAA), grey(0xFF)},
       "....",
       "...."},
      {"greyscale, 4 bits",
       4,
       0,
       {0x3C, 0xF1},
       {},
       {grey(0x33), grey(0xCC), grey(0xFF), grey(0x11)},
       "....",
       "...."},
      {"greyscale, 16 bits by the high byte",
       16,
       0,
       {0x12, 0xAB, 0xFF, 0x00, 0, 0xFF, 0x80, 0x80},
       {},
       {grey(0x12), grey(0xFF), grey(0), grey(0x80)},
       "....",
       "...."},
      {"RGB, 16 bits",
       16,
       2,
       {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0, 0, 0, 0, 0,
        0xFF, 0xFF, 0,    0xFF, 1,    0,    0, 0, 0, 0, 0, 0},
       {},
       {{0x12, 0x56, 0x9A}, black, {0xFF, 0, 1}, black},
       "....",
       "...."},
      {"greyscale with alpha: the colour kept",
       8,
       4,
       {40, 0, 50, 255, 60, 254, 70, 255},
       {},
       {grey(40), grey(50), grey(60), grey(70)},
       "x.x.",
       "...."},
      {"RGBA, 16 bits",
       16,
       6,
       {1, 0, 2, 0, 3, 0, 0xFF, 0xFE, 4,  0, 5,  0, 6,  0, 0xFF, 0xFF,
        7, 0, 8, 0, 9, 0, 0,    0,    10, 0, 11, 0, 12, 0, 0xFF, 0xFF},
       {},
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}},
       "x.x.",
       "...."},
      {"palette, 2 bits, an index past it",
       2,
       3,
       {0b0001'1011},
       {three},
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, black},
       "....",
       "...x"},
      {"palette with tRNS",
       8,
       3,
       {0, 1, 2, 1},
       {three, {"tRNS", {255, 0}}},
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {4, 5, 6}},
       ".x.x",
       "...."},
      {"palette with a tRNS as long as it, an alpha of 128",
       8,
       3,
       {0, 1, 2, 1},
       {three, {"tRNS", {255, 128, 0}}},
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {4, 5, 6}},
       ".xxx",
       "...."},
      {"palette with a tRNS one longer than it",
       8,
       3,
       {0, 1, 2, 1},
       {three, {"tRNS", {255, 128, 0, 0}}},
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {4, 5, 6}},
       "....",
       "....",
       {"tRNS (it has more entries than the palette)"}},
      {"greyscale, 2 bits, tRNS at the largest value",
       2,
       0,
       {0b0001'1011},
       {{"tRNS", {0, 3}}},
       {grey(0), grey(0x55), grey(0xAA), grey(0xFF)},
       "...x",
       "...."},
      {"greyscale, 2 bits, tRNS one past it",
       2,
       0,
       {0b0001'1011},
       {{"tRNS", {0, 4}}},
       {grey(0), grey(0x55), grey(0xAA), grey(0xFF)},
       "....",
       "....",
       {"tRNS (its grey value 4 is past the largest of 2 bits, 3)"}},
      {"greyscale, 8 bits, tRNS past 255",
       8,
       0,
       {0x50, 0x51, 0x50, 0},
       {{"tRNS", {1, 0}}},
       {grey(0x50), grey(0x51), grey(0x50), grey(0)},
       "....",
       "....",
       {"tRNS (its grey value 256 is past the largest of 8 bits, 255)"}},
      {"greyscale, 8 bits, tRNS",
       8,
       0,
       {0x50, 0x51, 0x50, 0},
       {{"tRNS", {0, 0x50}}},
       {grey(0x50), grey(0x51), grey(0x50), grey(0)},
       "x.x.",
       "...."},
      {"greyscale, 16 bits, tRNS at all 16 bits",
       16,
       0,
       {0x12, 0xAB, 0x12, 0xAC, 0, 0, 0x12, 0xAB},
       {{"tRNS", {0x12, 0xAB}}},
       {grey(0x12), grey(0x12), grey(0), grey(0x12)},
       "x..x",
       "...."},
      {"RGB, 8 bits, tRNS",
       8,
       2,
       {1, 2, 3, 1, 2, 4, 1, 2, 3, 0, 0, 0},
       {{"tRNS", {0, 1, 0, 2, 0, 3}}},
       {{1, 2, 3}, {1, 2, 4}, {1, 2, 3}, black},
       "x.x.",
       "...."},
      // A colour picture's palette is a suggestion only.
      {"RGB with a PLTE",
       8,
       2,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0},
       {three},
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, black},
       "....",
       "...."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PngChunk> chunks{Ihdr(4, 1, c.depth, c.colour_type)};
    chunks.insert(chunks.end(), c.before.begin(), c.before.end());
    // The braces make one byte of value 0, the row's filter type, so the samples behind it are
    // taken as they stand.
    Bytes rows{0};
    rows.insert(rows.end(), c.row.begin(), c.row.end());
    chunks.push_back({"IDAT", Deflated(rows)});
    chunks.push_back(Iend());
    const Loaded loaded = Load(BuildPng(chunks));
    ASSERT_TRUE(loaded.read) << loaded.notes.png->fault;
    ExpectPicture(loaded.image, 4, 1,
                  [&](int x, int) { return c.colours[static_cast<std::size_t>(x)]; });
    // The marks are gathered into strings so that a failure shows at once which of the four pixels
    // is wrong.
    std::string transparent, past;
    for (int x = 0; x < 4; ++x) {
      transparent += loaded.notes.not_opaque.Test(x, 0) ? 'x' : '.';
      past += loaded.notes.past_table.Test(x, 0) ? 'x' : '.';
    }
    EXPECT_EQ(transparent, c.transparent);
    EXPECT_EQ(past, c.past_palette);
    // A tRNS chunk that is passed over must be listed here and leave no mark: the cases with one
    // expect "...." above and its reason in this list.
    EXPECT_EQ(loaded.notes.png->skipped, c.skipped);
    // The cut's own load, without notes, makes the same picture.
    TBitmap plain;
    const Bytes file = BuildPng(chunks);
    TMemoryStream stream(file.data(), file.size());
    plain.LoadTemplateFromStream(stream);
    ExpectPicture(plain, 4, 1, [&](int x, int) { return c.colours[static_cast<std::size_t>(x)]; });
  }
}

// The branch-free Paeth predictor the reader and the writer share is the
// format's own, written as the format writes it, for every a, b and c.
TEST(PngFilters, PaethIsTheFormatsPredictorForEveryNeighbour) {
  // The order of the comparisons is part of the format: a tie goes to a, then b, then c. For a 1,
  // b 4, c 3 the estimate p is 2 and the distances are 1, 2 and 1, so a wins over c. The estimate
  // can leave the range of a byte (255 + 255 - 0 = 510), which is why it is worked out in int.
  const auto textbook = [](int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
  };
  int wrong = 0;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int c = 0; c < 256; ++c) {
        // The counter goes up only on a mismatch, as && stops before it otherwise. At most five of
        // the 256 x 256 x 256 = 16,777,216 triples are printed, while the total still reaches the
        // check at the end.
        if (PaethPredictor(a, b, c) != textbook(a, b, c) && ++wrong <= 5) {
          ADD_FAILURE() << "a " << a << ", b " << b << ", c " << c;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// A BMP is read as it always was, and a PNG signature must be whole.
TEST(PngReader, OnlyTheWholeSignatureMakesAPng) {
  const Bytes bmp = Bmp24(2, 2, PositionColour);
  TBitmap image;
  TMemoryStream stream(bmp.data(), bmp.size());
  image.LoadTemplateFromStream(stream);
  ExpectPicture(image, 2, 2, PositionColour);
  Bytes damaged = Sound();
  damaged[5] = '\r';  // a line end changed by a copy made as text
  const Loaded loaded = Load(damaged);
  EXPECT_EQ(loaded.error, "EInvalidGraphic: Bitmap image is not valid");
  // Empty, not merely without a fault: with its signature damaged the file is never treated as a
  // PNG, so there is nothing to note about one.
  EXPECT_FALSE(loaded.notes.png.has_value());
  // A file of 1 to 13 bytes keeps its read error, a PNG signature or not.
  const Loaded short_file = Load(Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
  EXPECT_EQ(short_file.error, "EReadError: Stream read error");
}

// check, on templates of the full size: the kind, why a PNG would not be
// cut, and what it notes and warns.
struct CheckRun {
  // -1 stands until Check has returned a code of its own.
  int code = -1;
  std::vector<std::string> lines;
  // Asks for a whole line, letter for letter; part of a line does not count.
  bool Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};
// Goes through a real file, since Check takes a path; the folder is needed no longer than this
// call because the lines are copied out. Both streams handed to Check are the one `out`, so its
// lines stay in the order they were written, whichever stream each was meant for.
CheckRun RunCheck(const Bytes& file) {
  TempDir dir;
  WriteFile(dir / "t.png", file);
  std::ostringstream out;
  CheckRun run;
  // Lines as said, before they are fitted to the console.
  run.code = kit::Check(dir / "t.png", {"", true}, out, out, false);
  std::istringstream text(out.str());
  for (std::string line; std::getline(text, line);) run.lines.push_back(line);
  return run;
}

Rgb Grey(int, int) { return {0x80, 0x80, 0x80}; }

TEST(PngCheck, NamesTheKind) {
  const Bytes idat1 = Deflated(StoredRows(kTemplateHeight, [](int) { return Bytes(667, 0); }));
  struct Case {
    const char* name;
    Bytes file;
    std::string kind;
  };
  // What a text copy does to the line ends, seen in the first 8 bytes: with CR added before LF, CR
  // LF becomes CR CR LF and the rest moves back by one, pushing the final LF out of the eight.
  Bytes lf_to_crlf{0x89, 'P', 'N', 'G', '\r', '\r', '\n', 0x1A};
  // Turning CR LF into LF shortens the signature to seven bytes, so the eighth is the 0 that
  // begins the length of the IHDR chunk.
  Bytes crlf_to_lf{0x89, 'P', 'N', 'G', '\n', 0x1A, '\n', 0};
  // Seven bits a byte turn 0x89 into 0x09; the other bytes have no high bit to lose.
  Bytes seven_bit{0x09, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Most of these files stop behind IHDR or PLTE and could not be cut. The kind must be named all
  // the same, from the header and the palette's length alone; where there is no header, "PNG" is
  // all that can be said.
  const Case cases[] = {
      {"RGB", Rgb8Png(kTemplateWidth, kTemplateHeight, Grey), "PNG, RGB, 8 bits a sample"},
      {"palette, interlaced",
       BuildPng({Ihdr(kTemplateWidth, kTemplateHeight, 8, 3, 1), Palette(5)}),
       "PNG, palette, 8 bits a sample, 5-entry palette, interlaced"},
      {"greyscale, 1 bit", BuildPng({Ihdr(16, 16, 1, 0)}), "PNG, greyscale, 1 bit a sample"},
      {"RGBA, 16 bits", BuildPng({Ihdr(16, 16, 16, 6)}), "PNG, RGBA, 16 bits a sample"},
      {"greyscale with alpha", BuildPng({Ihdr(16, 16, 8, 4)}),
       "PNG, greyscale with alpha, 8 bits a sample"},
      {"no header", Padded(BuildPng({}), 14), "PNG"},
      {"copied as text on Windows", BuildPng({Ihdr(16, 16, 8, 2)}, lf_to_crlf),
       "a PNG picture damaged in transfer (its first bytes were changed)"},
      {"copied as text from Windows", BuildPng({Ihdr(16, 16, 8, 2)}, crlf_to_lf),
       "a PNG picture damaged in transfer (its first bytes were changed)"},
      {"over a 7-bit line", BuildPng({Ihdr(16, 16, 8, 2)}, seven_bit),
       "a PNG picture damaged in transfer (its first bytes were changed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckRun run = RunCheck(c.file);
    // The kind is looked for in the second line, so there must be two before it is indexed.
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[1], "kind: " + c.kind);
  }
}

TEST(PngCheck, SaysWhyAPngWouldNotBeCut) {
  const CheckRun run = RunCheck(BuildPng({SmallIhdr(), Iend()}));
  EXPECT_EQ(run.code, kit::kExitFailed);
  // The line joins two sources: the exception's class and message, the same for any unreadable
  // picture, and behind the semicolon the fault from the reader's notes.
  EXPECT_TRUE(
      run.Has("dravex would stop before the first piece, writing nothing: EInvalidGraphic: "
              "Bitmap image is not valid; it has no IDAT chunk: there is no image data"));
}

TEST(PngCheck, NotesWhatTheCutPassesOverAndWarnsOfWhatThePiecesLose) {
  // A transparent pixel in btn_back (282, 785), the rest opaque grey.
  const auto with_hole = [](std::uint8_t colour_type, std::vector<PngChunk> before) {
    std::vector<PngChunk> chunks{Ihdr(kTemplateWidth, kTemplateHeight, 8, colour_type)};
    chunks.insert(chunks.end(), before.begin(), before.end());
    // Bytes a pixel at 8 bits a sample: RGBA has four, a palette index one, RGB three.
    const int bytes = colour_type == 6 ? 4 : colour_type == 3 ? 1 : 3;
    chunks.push_back({"IDAT", Deflated(StoredRows(kTemplateHeight, [&](int y) {
                        Bytes row(static_cast<std::size_t>(kTemplateWidth * bytes), 0x80);
                        if (colour_type == 6) {
                          // Every sample starts as 0x80, alpha included, so alpha is raised to 255
                          // throughout first; otherwise the whole picture would count as
                          // transparent. Only then is the one pixel's alpha cleared.
                          for (std::size_t i = 3; i < row.size(); i += 4) row[i] = 255;
                          if (y == 785) row[282 * 4 + 3] = 0;
                        } else if (colour_type == 3) {
                          // Index 0 everywhere and index 1 at the hole. What the hole means is up
                          // to the chunks in `before`: with a tRNS of {255, 0} or {255, 128} it is
                          // not opaque, and with a palette of one entry it lies past the end.
                          std::fill(row.begin(), row.end(), 0);
                          if (y == 785) row[282] = 1;
                        } else if (y == 785) {
                          // The one pixel of colour (1, 2, 3), the very colour the tRNS case
                          // declares transparent; the grey around it does not match.
                          row[282 * 3] = 1, row[282 * 3 + 1] = 2, row[282 * 3 + 2] = 3;
                        }
                        return row;
                      }))});
    chunks.push_back(Iend());
    return BuildPng(chunks);
  };
  // `lines` are lines that must be among the output, not the whole of it, so a further note from
  // Check would not fail a case.
  struct Case {
    const char* name;
    Bytes file;
    int code;
    std::vector<std::string> lines;
  };
  PngChunk bad_text = Text();
  bad_text.bad_crc = true;
  Bytes no_end = Rgb8Png(kTemplateWidth, kTemplateHeight, Grey);
  // An IEND chunk has no data and so takes 12 bytes: length, type and CRC.
  no_end.resize(no_end.size() - 12);
  // The template's rows as one zlib stream, without its check value or
  // going on past 1 MiB.
  const auto grey_template = [](Bytes zlib) {
    return BuildPng(
        {Ihdr(kTemplateWidth, kTemplateHeight, 8, 2), {"IDAT", std::move(zlib)}, Iend()});
  };
  const std::size_t row_bytes = kTemplateWidth * 3 + 1;
  Bytes grey_rows(row_bytes * kTemplateHeight, 0x80);
  // The first byte of each row is its filter type. Left at the 0x80 of the fill it would be type
  // 128, and the file would be refused instead of noted.
  for (std::size_t i = 0; i < grey_rows.size(); i += row_bytes) grey_rows[i] = 0;
  Bytes no_check = Deflated(grey_rows);
  no_check.resize(no_check.size() - 4);
  const Bytes no_adler = grey_template(no_check);
  Bytes longer_rows = grey_rows;
  // The extra bytes follow the last row, 2 MiB of them, well past the 1 MiB up to which the reader
  // follows a stream beyond its picture.
  longer_rows.resize(grey_rows.size() + (2 << 20), 0);
  const Bytes goes_on = grey_template(Deflated(longer_rows));
  const std::string gamma =
      "note: the cut ignores the colour profile or gamma of the file's gAMA and cHRM chunks: the "
      "pieces get the stored colours, as from a BMP";
  // The exit code goes by the kind of line: notes alone leave kExitOk, a warning gives
  // kExitWithProblems. In the case of the second tRNS the first one is in force, but its colour
  // (1, 2, 3) is nowhere in the grey picture, so no transparency is warned of. The hole is a
  // single pixel, hence "in 1 piece".
  const Case cases[] = {
      {"gamma and chromaticities",
       Rgb8Png(kTemplateWidth, kTemplateHeight, Grey,
               {{"gAMA", {0, 0, 0xB1, 0x8F}}, {"cHRM", Bytes(32, 1)}}),
       kit::kExitOk,
       {gamma}},
      {"an ancillary chunk with a wrong CRC",
       Rgb8Png(kTemplateWidth, kTemplateHeight, Grey, {bad_text}),
       kit::kExitOk,
       {"note: the chunk tEXt (its CRC is wrong) is read past"}},
      {"IEND missing",
       no_end,
       kit::kExitOk,
       {"note: the file ends before its IEND chunk; its image data is whole"}},
      {"alpha",
       with_hole(6, {}),
       kit::kExitWithProblems,
       {"warning: the alpha channel has transparent pixels, and the cut keeps their colour and "
        "drops the alpha; in 1 piece: btn_back.bmp"}},
      {"tRNS",
       with_hole(2, {{"tRNS", {0, 1, 0, 2, 0, 3}}}),
       kit::kExitWithProblems,
       {"warning: the tRNS chunk makes pixels transparent, and the cut keeps their colour and "
        "drops the transparency; in 1 piece: btn_back.bmp"}},
      {"a palette's tRNS as long as the palette",
       with_hole(3, {Palette(2), {"tRNS", {255, 0}}}),
       kit::kExitWithProblems,
       {"warning: the tRNS chunk makes pixels transparent, and the cut keeps their colour and "
        "drops the transparency; in 1 piece: btn_back.bmp"}},
      {"a palette entry's alpha of 128",
       with_hole(3, {Palette(3), {"tRNS", {255, 128}}}),
       kit::kExitWithProblems,
       {"warning: the tRNS chunk makes pixels transparent, and the cut keeps their colour and "
        "drops the transparency; in 1 piece: btn_back.bmp"}},
      {"image data without its check value",
       no_adler,
       kit::kExitOk,
       {"note: the image data stops before the end of its zlib stream; its rows are whole"}},
      {"image data going on past 1 MiB",
       goes_on,
       kit::kExitOk,
       {"note: its image data goes on past the picture; the rest is not read"}},
      {"a second tRNS",
       Rgb8Png(kTemplateWidth, kTemplateHeight, Grey,
               {{"tRNS", {0, 1, 0, 2, 0, 3}}, {"tRNS", {0, 1, 0, 2, 0, 3}}}),
       kit::kExitOk,
       {"note: the chunk tRNS (it is a second tRNS chunk) is read past"}},
      {"an index past the palette",
       with_hole(3, {Palette(1)}),
       kit::kExitWithProblems,
       {"warning: pixel indices past the palette's 1 entry come out as #000000 (black); in 1 "
        "piece: btn_back.bmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckRun run = RunCheck(c.file);
    EXPECT_EQ(run.code, c.code);
    for (const std::string& line : c.lines) {
      EXPECT_TRUE(run.Has(line)) << line;
    }
    // Neither notes nor warnings stop the cut, so the last line must promise all the pieces in
    // every case, whatever the exit code.
    EXPECT_EQ(run.lines.back(), "dravex would write all 198 pieces");
  }
}

}  // namespace
}  // namespace dravex::test
