// Reading Krita and OpenRaster archives: the merged picture found by the
// zip's central directory, stored or inflated, read to its pixels; every
// field of the directory that lies, every entry whose bytes differ from what
// the directory says, and every method the cut does not read refused with
// the archive's words; a PNG that is not sound refused with the PNG's.
// Archives are built byte by byte (support/zip_builder.h); sizes that a case
// names come from stored deflate blocks, the same with every zlib.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "bitmap/archive_reader.h"
#include "bitmap/bitmap.h"
#include "bitmap/colour.h"
#include "bitmap/load_notes.h"
#include "bitmap/zip_directory.h"
#include "bitmap/zip_entry_stream.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "support/png_builder.h"
#include "support/zip_builder.h"

namespace dravex::test {
namespace {

// The lengths of these two texts fix where things land: behind the 30-byte local header and the 8
// letters of "mimetype", Krita's 19 characters end at byte 57 and OpenRaster's 16 at byte 54.
const std::string kKrita = "application/x-krita";
const std::string kOpenRaster = "image/openraster";

// zlib's stream of the bytes in stored blocks: its size is the same with
// every zlib.
Bytes ZlibStored(const Bytes& bytes) {
  // compress2 takes the buffer's capacity in `size` and leaves the length it wrote there, so the
  // buffer starts at zlib's worst case and is cut down afterwards. For the 14 bytes of SmallPng's
  // rows the result is 25: 2 of zlib header, 5 of block header, the 14, and 4 of Adler-32.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 0) != Z_OK)
    ADD_FAILURE() << "compress2 failed";
  out.resize(size);
  return out;
}

// 2 x 2 pixels of 8-bit RGB, 82 bytes: (200, 10, 20), (30, 150, 40) over
// (50, 60, 250), (255, 255, 255).
Bytes SmallPng() {
  // Each row begins with its filter byte, 0 for none, so a row is 1 + 2 * 3 = 7 bytes. The file
  // comes to 8 bytes of signature, 25 of IHDR, 12 + 25 of IDAT and 12 of IEND: 82, a number many
  // cases below rely on.
  const Bytes rows = {0, 200, 10, 20, 30, 150, 40, 0, 50, 60, 250, 255, 255, 255};
  return BuildPng({Ihdr(2, 2, 8, 2), {"IDAT", ZlibStored(rows)}, {"IEND", {}}});
}

// A Krita archive whose every size is the same with every zlib: the
// document entry stored, the merged picture by `method` (deflated: in
// stored blocks, 87 bytes). Its records: local headers at 0, 57 and 139;
// the central directory at 266 (stored) or 271 (deflated), 172 bytes, its
// records 54, 57 and 61 bytes long; the end record behind it.
ZipSpec FixedArchive(std::uint16_t method = 0, const Bytes& png = SmallPng()) {
  // Member 1 is the document entry and member 2 the merged picture, in the order LayeredArchive
  // lays them out; the tests index `members` by these positions. The deflated picture is handed
  // over as ready level-0 data, because the size of what the builder deflates itself may change
  // with the zlib in use. 82 bytes in one stored block make 87.
  ZipSpec spec = LayeredArchive(kKrita, png, method);
  spec.members[1].method = 0;
  if (method == 8) spec.members[2].data = RawDeflated(png, 0);
  return spec;
}

// What one load left behind. A refusal is kept as text instead of thrown on, so a test can look at
// the error and at the notes gathered up to it side by side.
struct Loaded {
  bool read = false;
  std::string error;  // class and message
  TBitmap image;
  LoadNotes notes;
};

// The notes are handed to the loader by address and so can be read after a refusal too. Only the
// tool's own Exception is turned into text; anything else thrown leaves this function and fails
// the test.
Loaded Load(const Bytes& file) {
  Loaded loaded;
  TMemoryStream stream(file.data(), file.size());
  try {
    loaded.image.LoadTemplateFromStream(stream, kMaxPixelBytes, &loaded.notes);
    loaded.read = true;
  } catch (const Exception& error) {
    loaded.error = std::string(error.ClassName()) + ": " + error.Message();
  }
  return loaded;
}

// Writes over four bytes in place, lowest byte first as zip stores its numbers. The file keeps its
// length, so offsets worked out beforehand stay right; `at` + 4 must lie within it.
void Put32(Bytes& file, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(Bytes& file, std::size_t at, std::uint16_t v) {
  file[at] = static_cast<std::uint8_t>(v);
  file[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The ASSERTs leave this helper only, not the test that called it, so a caller that goes on to the
// notes has to check them itself. On failure the message shows the archive's fault and the PNG's,
// whichever was noted.
void ExpectSmallPicture(const Loaded& loaded) {
  ASSERT_TRUE(loaded.read) << loaded.error << " / "
                           << (loaded.notes.archive ? loaded.notes.archive->fault : "") << " / "
                           << (loaded.notes.png ? loaded.notes.png->fault : "");
  ASSERT_EQ(loaded.image.Width(), 2);
  ASSERT_EQ(loaded.image.Height(), 2);
  EXPECT_EQ(PixelAt(loaded.image, 0, 0), (Colour{200, 10, 20}));
  EXPECT_EQ(PixelAt(loaded.image, 1, 0), (Colour{30, 150, 40}));
  EXPECT_EQ(PixelAt(loaded.image, 0, 1), (Colour{50, 60, 250}));
  EXPECT_EQ(PixelAt(loaded.image, 1, 1), (Colour{255, 255, 255}));
}

// Refused with the archive's fault; the PNG reader never started.
void ExpectArchiveFault(const Loaded& loaded, const std::string& fault) {
  // The exception's text is the same for every archive fault, so it can't tell one case from
  // another; the exact words in the notes do that.
  EXPECT_EQ(loaded.error, "EInvalidGraphic: Bitmap image is not valid");
  ASSERT_TRUE(loaded.notes.archive.has_value());
  EXPECT_EQ(loaded.notes.archive->fault, fault);
}

// One field of a sound archive set to a lie, and the fault it brings.
struct FieldLie {
  const char* name;
  std::size_t at;  // where the field is
  // Any number but 2 is written as four bytes, which covers both a 32-bit field and two
  // neighbouring 16-bit ones changed together.
  int bytes;       // 2 or 4
  std::uint32_t value;
  std::string fault;
};

// Each lie told in its own copy of `sound`, refused with its fault.
void ExpectEachLieRefused(const Bytes& sound, const std::vector<FieldLie>& lies) {
  for (const FieldLie& c : lies) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each lie: a field left changed by one case would otherwise bring its own
    // fault into the next.
    Bytes file = sound;
    if (c.bytes == 2) {
      Put16(file, c.at, static_cast<std::uint16_t>(c.value));
    } else {
      Put32(file, c.at, c.value);
    }
    ExpectArchiveFault(Load(file), c.fault);
  }
}

TEST(ArchiveReader, ReadsTheMergedPictureOfEveryLayout) {
  struct Case {
    const char* name;
    std::string mimetype;
    std::uint16_t method;
    bool zip64_entry, zip64_end;
    ArchiveKind kind;
    // Last and with a default, so that rows without a comment can leave it out. The comment's
    // length is a 16-bit field, which makes 65535 the longest there is.
    std::size_t comment = 0;  // bytes of the end record's comment
  };
  const Case cases[] = {
      {"Krita, stored", kKrita, 0, false, false, ArchiveKind::kKrita},
      {"Krita, deflated", kKrita, 8, false, false, ArchiveKind::kKrita},
      {"OpenRaster, stored", kOpenRaster, 0, false, false, ArchiveKind::kOpenRaster},
      {"OpenRaster, deflated", kOpenRaster, 8, false, false, ArchiveKind::kOpenRaster},
      {"zip64 extra field", kKrita, 8, true, false, ArchiveKind::kKrita},
      {"zip64 end record", kKrita, 8, false, true, ArchiveKind::kKrita},
      {"zip64 both", kOpenRaster, 0, true, true, ArchiveKind::kOpenRaster},
      {"a comment", kKrita, 8, false, false, ArchiveKind::kKrita, 1},
      // The end record as far from the file's end as it can be.
      {"the longest comment", kKrita, 8, false, false, ArchiveKind::kKrita, 65535},
      {"the longest comment, zip64", kKrita, 8, true, true, ArchiveKind::kKrita, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZipSpec spec = LayeredArchive(c.mimetype, SmallPng(), c.method);
    spec.members[2].zip64 = c.zip64_entry;
    spec.zip64_end = c.zip64_end;
    // Parentheses make this a count and a fill byte; braces would make a list of two bytes. Zip
    // signatures begin with 'P', so a run of 'c' can't look like an end record to a search going
    // back from the file's end.
    spec.comment = Bytes(c.comment, 'c');
    const Loaded loaded = Load(BuildZip(spec).file);
    ExpectSmallPicture(loaded);
    ASSERT_TRUE(loaded.notes.archive.has_value());
    EXPECT_EQ(loaded.notes.archive->kind, c.kind);
    EXPECT_EQ(loaded.notes.archive->fault, "");
    ASSERT_TRUE(loaded.notes.png.has_value());
    EXPECT_EQ(loaded.notes.png->header->width, 2u);
  }
}

TEST(ArchiveReader, ReadsAPictureLargerThanItsBlocks) {
  // 300 x 300 pixels whose deflate data is past 64 KiB: inflated over many
  // blocks of input and of the PNG reader's reads.
  const auto pixel = [](int x, int y) {
    // The sum is at most 299 * 7919 + 299 * 104729 = 33681752 and fits an int. The cast comes
    // before the multiplication so that the product wraps as an unsigned number. For (1, 0), 7919
    // times the factor leaves 0x360D5A3F, whose high bytes are the colour expected below.
    const std::uint32_t v = static_cast<std::uint32_t>(x * 7919 + y * 104729) * 2654435761u;
    return Colour{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                  static_cast<std::uint8_t>(v >> 8)};
  };
  const Bytes png = Rgb8Png(300, 300, pixel);
  // Guards what the test is for: if the picture ever deflated to 64 KiB or less, the load below
  // could pass without showing anything about larger data.
  ASSERT_GT(RawDeflated(png).size(), 64u * 1024);
  const Loaded loaded = Load(BuildZip(LayeredArchive(kKrita, png, 8)).file);
  ASSERT_TRUE(loaded.read) << loaded.error;
  ASSERT_EQ(loaded.image.Width(), 300);
  ASSERT_EQ(loaded.image.Height(), 300);
  EXPECT_EQ(PixelAt(loaded.image, 0, 0), (Colour{0, 0, 0}));
  // x * 7919 + y * 104729 times the factor, its three high bytes.
  EXPECT_EQ(PixelAt(loaded.image, 1, 0), (Colour{0x36, 0x0D, 0x5A}));
  EXPECT_EQ(PixelAt(loaded.image, 299, 299), (Colour{0x78, 0x52, 0x75}));
}

TEST(ArchiveReader, ClaimsOnlyItsOwnFirstEntry) {
  // The changed copies touch one field of the first local header each: the method at byte 8, the
  // extra field's length at 28, the last letter of the name at 30 + 7 = 37, and the signature's
  // third byte. The central directory still tells the truth, so the verdict can rest on the first
  // bytes alone.
  const Bytes krita = BuildZip(LayeredArchive(kKrita, SmallPng(), 8)).file;
  const Bytes open_raster = BuildZip(LayeredArchive(kOpenRaster, SmallPng(), 8)).file;
  Bytes deflated_mimetype = krita;
  Put16(deflated_mimetype, 8, 8);
  Bytes other_name = krita;
  other_name[37] = 'f';  // "mimetypf"
  Bytes with_extra = krita;
  Put16(with_extra, 28, 4);
  Bytes not_zip = krita;
  not_zip[2] = 5;
  struct Case {
    const char* name;
    Bytes first;
    // How many bytes the check is told it has. The buffer behind the pointer stays whole, so a cut
    // case fails if the check looks past its count: at 56 the missing last letter is still there
    // in memory.
    std::size_t count;
    bool claimed;
  };
  const Case cases[] = {
      {"Krita", krita, 57, true},
      {"Krita cut one byte short", krita, 56, false},
      {"OpenRaster, its text whole", open_raster, 54, true},
      {"OpenRaster cut one byte short", open_raster, 53, false},
      {"another mimetype", BuildZip(LayeredArchive("application/zip", SmallPng(), 8)).file, 57,
       false},
      {"the mimetype deflated", deflated_mimetype, 57, false},
      {"another first name", other_name, 57, false},
      {"an extra field", with_extra, 57, false},
      {"no local header", not_zip, 57, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BeginsAsLayeredArchive(c.first.data(), c.count), c.claimed);
  }
}

TEST(ArchiveReader, AnotherZipIsLeftToTheBmpReader) {
  const Loaded loaded = Load(BuildZip(LayeredArchive("application/zip", SmallPng(), 8)).file);
  EXPECT_FALSE(loaded.read);
  // No archive notes at all, as opposed to notes with a fault, is what tells "not claimed" from
  // "claimed and refused". The loader still keeps the first 16 bytes, here beginning with the 'P'
  // of zip's signature.
  EXPECT_FALSE(loaded.notes.archive.has_value());
  EXPECT_FALSE(loaded.notes.png.has_value());
  EXPECT_EQ(loaded.notes.first_count, 16u);
  EXPECT_EQ(loaded.notes.first_bytes[0], 'P');
}

TEST(ArchiveReader, ADirectoryThatLiesIsRefusedSayingWhere) {
  const std::string lies = "its zip directory is not sound: ";
  // Many values sit on the edge of a check. A directory at 267 with 172 bytes ends at 439, one
  // past the end record at 438. Four records need at least 4 * 46 = 184 bytes, more than 172. A
  // local header at 416 needs 30 + 15 bytes and ends at 461 in a file of 460; at 415 it fits, and
  // the fault becomes that none is there. Data at 184 may be 276 bytes long but not 277, and at
  // 276 the stored entry's two sizes disagree instead.
  const std::vector<FieldLie> cases = {
      {"the directory's offset past the end record", 438 + 16, 4, 439,
       lies + "its directory's offset, byte 439, lies past its end record"},
      {"the directory's offset one past the start", 438 + 16, 4, 267,
       lies + "its directory of 172 bytes at byte 267 runs past its end record"},
      {"the directory's size one past", 438 + 12, 4, 173,
       lies + "its directory of 173 bytes at byte 266 runs past its end record"},
      {"the record count past the size", 438 + 8, 4, (4u << 16) | 4u,
       lies + "its end record counts 4 records, more than its directory's 172 bytes hold"},
      {"the records on this disk", 438 + 8, 2, 2, lies + "it spans several disks"},
      {"the disk number", 438 + 4, 2, 1, lies + "it spans several disks"},
      {"a comment one byte longer than the file's end", 438 + 20, 2, 1,
       "it ends before its zip directory's end record, as a file still being written does"},
      {"a record's signature", 320, 4, 0x02014B51,
       lies + "record 2 of 3 at byte 320 is no directory record"},
      {"a record's name past the directory", 320 + 28, 2, 200,
       lies + "record 2 of 3 at byte 320 runs past the directory"},
      {"the last record's comment past the directory", 377 + 32, 2, 1,
       lies + "record 3 of 3 at byte 377 runs past the directory"},
      {"the local header past the file", 377 + 42, 4, 460,
       lies + "record 3 of 3 puts its local header at byte 460, past the file"},
      {"the local header's last byte past the file", 377 + 42, 4, 416,
       lies + "record 3 of 3 puts its local header at byte 416, past the file"},
      {"the local header's last byte the file's", 377 + 42, 4, 415,
       lies + "record 3 of 3 puts its local header at byte 415, and none is there"},
      {"the local header at another entry's", 377 + 42, 4, 57,
       lies + "record 3 of 3 puts its local header at byte 57, and none is there"},
      {"the local header one off", 377 + 42, 4, 140,
       lies + "record 3 of 3 puts its local header at byte 140, and none is there"},
      {"the local name's length", 139 + 26, 2, 14,
       lies + "record 3 of 3 puts its local header at byte 139, and none is there"},
      {"the local extra field past the file", 139 + 28, 2, 400,
       lies + "record 3 of 3's 82 bytes of data at byte 584 run past the file"},
      {"the compressed size past the file", 377 + 20, 4, 277,
       lies + "record 3 of 3's 277 bytes of data at byte 184 run past the file"},
      {"the compressed size up to the file's end", 377 + 20, 4, 276,
       lies + "its merged picture is stored, and its 276 bytes are said to be 82"},
      {"a stored entry's two sizes", 377 + 24, 4, 83,
       lies + "its merged picture is stored, and its 82 bytes are said to be 83"},
      {"the zip64 escape with no zip64 locator", 438 + 16, 4, 0xFFFFFFFF,
       lies + "its end record asks for zip64 records, and no zip64 locator is before it"},
      {"an entry's zip64 escape with no extra field", 377 + 24, 4, 0xFFFFFFFF,
       lies + "record 3 of 3 asks for a zip64 extra field, and has none"},
  };
  const ZipLayout sound = BuildZip(FixedArchive());
  // The table above names its offsets as plain numbers. These asserts stop the test first if the
  // builder's layout moves, before the lies are written into the wrong fields.
  ASSERT_EQ(sound.central_records, (std::vector<std::size_t>{266, 320, 377}));
  ASSERT_EQ(sound.end_record, 438u);
  ASSERT_EQ(sound.file.size(), 460u);
  ExpectEachLieRefused(sound.file, cases);
}

TEST(ArchiveReader, Zip64RecordsThatLieAreRefused) {
  ZipSpec spec = FixedArchive();
  spec.zip64_end = true;
  spec.members[2].zip64 = true;
  const ZipLayout sound = BuildZip(spec);
  // The archive has to load with its zip64 records intact; otherwise the refusals below could come
  // from the base and not from the lie.
  ExpectSmallPicture(Load(sound.file));
  const std::string lies = "its zip directory is not sound: ";
  const std::size_t record = sound.central_records[2];
  // The fixed part of a central record is 46 bytes and "mergedimage.png" has 15 letters. The extra
  // field there is a 2-byte id, a 2-byte size and three 8-byte values, 24 in all: a size of 25
  // runs one byte past the record, and 16 leaves room for only two of the three.
  const std::size_t extra = record + 46 + 15;  // behind its name
  // The locator's offset and the zip64 directory offset are 64-bit fields, of which Put32 changes
  // the low half. The high half is already zero in so small a file, so the faults name exactly the
  // value written.
  const std::vector<FieldLie> cases = {
      {"the locator's signature", sound.zip64_locator, 4, 0x07064B51,
       lies + "its end record asks for zip64 records, and no zip64 locator is before it"},
      {"the locator's offset past it", sound.zip64_locator + 8, 4, 0xFFFF,
       lies + "its zip64 locator puts the zip64 end record at byte 65535, past the locator"},
      {"the zip64 end record's signature", sound.zip64_end, 4, 0x06064B51,
       lies + "no zip64 end record is at byte " + std::to_string(sound.zip64_end) +
           ", where its zip64 locator says"},
      {"the zip64 end record's directory offset", sound.zip64_end + 48, 4, 0x7FFFFFFF,
       lies + "its directory's offset, byte 2147483647, lies past its end record"},
      {"the extra field's id", extra, 2, 2,
       lies + "record 3 of 3 asks for a zip64 extra field, and has none"},
      {"the extra field's size past the record", extra + 2, 2, 25,
       lies + "record 3 of 3's extra field runs past its end"},
      {"the extra field too short for three values", extra + 2, 2, 16,
       lies + "record 3 of 3's zip64 extra field is too short for its escaped fields"},
  };
  ExpectEachLieRefused(sound.file, cases);
}

TEST(ArchiveReader, AnEntryWhoseBytesDifferFromTheDirectoryIsRefused) {
  const Bytes png = SmallPng();
  const Bytes stored_blocks = RawDeflated(png, 0);
  // The 82 bytes of the picture plus one stored block's 5-byte header. The cases lean on it: 86 is
  // one byte less than the data needs, and with the byte appended below the entry is 88 long.
  ASSERT_EQ(stored_blocks.size(), 87u);
  struct Case {
    const char* name;
    std::uint16_t method;
    // An empty optional leaves that part true: the data stays what FixedArchive set and the
    // headers give the real CRC or size. So each row is wrong in one way only.
    std::optional<Bytes> data;
    std::optional<std::uint32_t> crc;
    std::optional<std::uint64_t> compressed, uncompressed;
    std::string fault;
  };
  Bytes trailing = stored_blocks;
  trailing.push_back(0);
  // 20 bytes of 0xFF are unsound from the first block on: their low three bits read as a last
  // block of type 3, which deflate reserves, hence zlib's "invalid block type".
  const Case cases[] = {
      {"inflating one byte past its size",
       8,
       stored_blocks,
       {},
       {},
       81,
       "its merged picture inflates past the 81 bytes its zip directory gives"},
      {"inflating one byte short of its size",
       8,
       stored_blocks,
       {},
       {},
       83,
       "its merged picture inflates to 82 bytes, fewer than the 83 its zip directory gives"},
      {"deflate data past its compressed size",
       8,
       stored_blocks,
       {},
       86,
       {},
       "its merged picture's deflate data runs past its compressed size of 86 bytes"},
      {"deflate data short of its compressed size",
       8,
       trailing,
       {},
       {},
       {},
       "its merged picture's deflate data ends before its compressed size of 88 bytes"},
      {"deflate data that is not sound",
       8,
       Bytes(20, 0xFF),
       {},
       {},
       {},
       "its merged picture's deflate data is not sound: zlib says invalid block type"},
      {"a wrong CRC-32, deflated",
       8,
       stored_blocks,
       0x12345678,
       {},
       {},
       "its merged picture's CRC-32 differs from the archive's directory"},
      {"a wrong CRC-32, stored",
       0,
       {},
       0x12345678,
       {},
       {},
       "its merged picture's CRC-32 differs from the archive's directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZipSpec spec = FixedArchive(c.method);
    ZipMember& merged = spec.members[2];
    // FixedArchive has already put stored blocks here for method 8, so a row without data must
    // keep them; assigning the empty optional would have the builder deflate the content itself.
    merged.data = c.data ? c.data : merged.data;
    merged.crc32 = c.crc;
    merged.compressed_size = c.compressed;
    merged.uncompressed_size = c.uncompressed;
    ExpectArchiveFault(Load(BuildZip(spec).file), c.fault);
  }
}

TEST(ArchiveReader, BytesBehindThePictureAreReadUpToAMebibyte) {
  struct Case {
    const char* name;
    std::size_t behind;  // zero bytes behind the PNG's IEND chunk
    std::string fault;   // empty: read
  };
  const Case cases[] = {
      {"none", 0, ""},
      {"a mebibyte", 1024 * 1024, ""},
      {"a byte past a mebibyte", 1024 * 1024 + 1,
       "its merged picture goes on for 1048577 bytes behind the picture, more than the cut "
       "reads to check it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes png = SmallPng();
    // The zeros become part of the entry before the archive is built, so its sizes and CRC-32
    // count them and agree. Only the length behind the IEND chunk is left to refuse.
    png.resize(png.size() + c.behind, 0);
    const Loaded loaded = Load(BuildZip(LayeredArchive(kKrita, png, 8)).file);
    if (c.fault.empty()) {
      ExpectSmallPicture(loaded);
    } else {
      ExpectArchiveFault(loaded, c.fault);
    }
  }
}

TEST(ArchiveReader, MethodsAndEncryptionTheCutDoesNotReadAreNamed) {
  struct Case {
    const char* name;
    std::uint16_t method, flags;
    std::string fault;
  };
  // The first row uses method 8, which the cut reads, so the refusal can only come from flag bit
  // 0. Method 99 carries no flag and is still called encrypted, since zip keeps that number for
  // AES.
  const Case cases[] = {
      {"encrypted, flag bit 0", 8, 1, "its merged picture is encrypted"},
      {"AES", 99, 0, "its merged picture is encrypted"},
      {"bzip2", 12, 0,
       "its merged picture is compressed by method 12 (bzip2), which the cut does not read"},
      {"LZMA", 14, 0,
       "its merged picture is compressed by method 14 (LZMA), which the cut does not read"},
      {"Zstandard", 93, 0,
       "its merged picture is compressed by method 93 (Zstandard), which the cut does not read"},
      {"XZ", 95, 0,
       "its merged picture is compressed by method 95 (XZ), which the cut does not read"},
      {"PPMd", 98, 0,
       "its merged picture is compressed by method 98 (PPMd), which the cut does not read"},
      {"Deflate64", 9, 0,
       "its merged picture is compressed by method 9 (Deflate64), which the cut does not read"},
      {"an unnamed method", 7, 0,
       "its merged picture is compressed by method 7, which the cut does not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZipSpec spec = FixedArchive();
    // Changed on a member that was set up as stored: for the numbers other than 8 the builder
    // writes the PNG's bytes as they are, and the fault must come from the declared number before
    // any data is decoded.
    spec.members[2].method = c.method;
    spec.members[2].flags = c.flags;
    ExpectArchiveFault(Load(BuildZip(spec).file), c.fault);
  }
}

TEST(ArchiveReader, AnArchiveWithoutTheMergedPictureSaysWhatToDo) {
  ZipSpec spec = FixedArchive();
  spec.members[2].name = "mergedimage.jpg";
  ExpectArchiveFault(Load(BuildZip(spec).file),
                     "holds no merged picture: save it again from Krita, or export a PNG");
  // With the document entry gone as well, the fault has to stay the same: the search for the
  // picture does not depend on the other entries.
  spec.members.resize(1);  // the mimetype alone
  ExpectArchiveFault(Load(BuildZip(spec).file),
                     "holds no merged picture: save it again from Krita, or export a PNG");
}

TEST(ArchiveReader, AMergedPictureThatIsNoPngSaysSo) {
  const std::string gif = "GIF89a\x01\x00\x01\x00";
  struct Case {
    const char* name;
    Bytes content;
  };
  // The second row holds seven of the PNG signature's eight bytes, so a comparison that stops at
  // the bytes it was given would wrongly accept it. The empty entry has nothing to compare at all.
  const Case cases[] = {
      {"empty", {}},
      {"the signature but its last byte", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}},
      {"a GIF", Bytes(gif.begin(), gif.end())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::uint16_t method : {0, 8}) {
      ExpectArchiveFault(Load(BuildZip(LayeredArchive(kKrita, c.content, method)).file),
                         "its merged picture is no PNG file");
    }
  }
}

TEST(ArchiveReader, AnArchiveCutShortAnywhereSaysSo) {
  const Bytes file = BuildZip(FixedArchive(8)).file;
  ASSERT_EQ(file.size(), 465u);
  // From the first byte past the mimetype's text to the last byte but one.
  for (std::size_t size = 57; size < file.size(); ++size) {
    SCOPED_TRACE(size);
    ExpectArchiveFault(Load(Bytes(file.begin(), file.begin() + static_cast<long>(size))),
                       "it ends before its zip directory's end record, as a file still being "
                       "written does");
  }
}

TEST(ArchiveReader, APngFaultInsideIsThePngsOwn) {
  Bytes png = SmallPng();
  // The IHDR chunk starts behind the 8 signature bytes: 4 of length, 4 of type and 13 of data put
  // its CRC at 29. The damage is done before the archive is built, so the zip's own CRC-32 matches
  // the damaged bytes and the archive's fault stays empty.
  png[29] ^= 1;  // the IHDR chunk's CRC
  const Loaded loaded = Load(BuildZip(FixedArchive(8, png)).file);
  EXPECT_EQ(loaded.error, "EInvalidGraphic: Bitmap image is not valid");
  ASSERT_TRUE(loaded.notes.archive.has_value());
  EXPECT_EQ(loaded.notes.archive->fault, "");
  ASSERT_TRUE(loaded.notes.png.has_value());
  EXPECT_EQ(loaded.notes.png->fault, "its IHDR chunk at byte 8 has a wrong CRC");
}

TEST(ArchiveReader, NoNotesAskedStillRefuses) {
  ZipSpec spec = FixedArchive();
  // A fault that would be written into the archive's notes. With a null pointer for them the
  // loader has nowhere to put the words and must still throw.
  spec.members[2].crc32 = 1;
  const Bytes file = BuildZip(spec).file;
  TMemoryStream stream(file.data(), file.size());
  TBitmap image;
  EXPECT_THROW(image.LoadTemplateFromStream(stream, kMaxPixelBytes, nullptr), EInvalidGraphic);
}

TEST(ZipEntryStream, HandsOutTheEntryInAnyPiecesAndAgainFromItsStart) {
  const Bytes png = SmallPng();
  for (const std::uint16_t method : {0, 8}) {
    SCOPED_TRACE(method);
    const Bytes file = BuildZip(LayeredArchive(kKrita, png, method)).file;
    TMemoryStream archive(file.data(), file.size());
    ZipEntry entry;
    ASSERT_EQ(FindZipEntry(archive, "mergedimage.png", &entry, nullptr), ZipFind::kFound);
    // A name that is absent is its own answer, not an exception. The picture is looked up again
    // afterwards, so that `entry` holds a found result whatever the failed search did to it.
    EXPECT_EQ(FindZipEntry(archive, "mergedimage.jpg", &entry, nullptr), ZipFind::kAbsent);
    ASSERT_EQ(FindZipEntry(archive, "mergedimage.png", &entry, nullptr), ZipFind::kFound);
    ZipEntryStream stream(archive, entry, nullptr);
    // The inflated size for both methods; for method 8 it differs from the number of bytes the
    // entry takes in the archive.
    EXPECT_EQ(stream.Size(), 82u);
    Bytes got(82);
    // 3 read, 10 skipped and 69 read make the 82. Bytes 3 to 12 of `got` are never filled here,
    // which is why the comparison leaves them out.
    stream.ReadBuffer(got.data(), 3);
    stream.Skip(10);
    stream.ReadBuffer(got.data() + 13, 69);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), Bytes(png.begin(), png.begin() + 3));
    EXPECT_EQ(Bytes(got.begin() + 13, got.end()), Bytes(png.begin() + 13, png.end()));
    std::uint8_t past = 0;
    // Read at the end answers 0 without throwing, for both methods.
    EXPECT_EQ(stream.Read(&past, 1), 0u);
    // For a deflated entry, going back means inflating from the beginning again. The second pass
    // takes everything in one read, and Finish must then accept the entry without throwing.
    stream.Rewind();
    stream.ReadBuffer(got.data(), got.size());
    EXPECT_EQ(got, png);
    stream.Finish();
  }
}

}  // namespace
}  // namespace dravex::test
