// The differential target's rules: the rewrites by which it names a class of
// difference, each on a small file built for it; then, with libspng, each
// class named for a file that has it and for no other, and the PngSuite
// read alike by both decoders, sample for sample, wherever both accept.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/png_builder.h"
#include "tests/fuzz/png_chunks.h"
#ifdef DRAVEX_HAVE_SPNG
#include "tests/fuzz/png_differential.h"
#endif

namespace dravex::test {
namespace {

namespace fs = std::filesystem;

// The chunks of a file in words: "IHDR[13] IDAT[3] IEND[0]", a wrong CRC
// marked "!", a chunk the file cuts short "...".
std::string Layout(const Bytes& png) {
  std::string layout;
  for (const fuzz::ChunkSpan& chunk : fuzz::Chunks(png)) {
    if (!layout.empty()) layout += ' ';
    for (int shift = 24; shift >= 0; shift -= 8) {
      layout += static_cast<char>(chunk.type >> shift);
    }
    layout += '[' + std::to_string(chunk.length) + ']';
    if (!chunk.whole) {
      layout += "...";
      // A cut chunk is the last, and leaving here also keeps the CRC read below inside the file.
      break;
    }
    const std::uint8_t* p = png.data() + chunk.offset;
    // Worked out with zlib here and not by the rewrites' own helper, so that a mistake there can't
    // hide itself. The CRC covers the type's four bytes and the data.
    const auto crc = static_cast<std::uint32_t>(crc32(0, p + 4, 4 + chunk.length));
    const std::uint8_t* stored = p + 8 + chunk.length;
    if (((std::uint32_t{stored[0]} << 24) | (std::uint32_t{stored[1]} << 16) |
         (std::uint32_t{stored[2]} << 8) | stored[3]) != crc) {
      layout += '!';
    }
  }
  return layout;
}

// A 2 x 2 8-bit grey picture's stored rows (filter 0, then two samples),
// and its zlib stream as one stored block: two bytes of header, five of the
// block's, the six bytes themselves (kGreyRows), then the Adler-32. The last row's last
// byte is byte 13 of the stream.
const Bytes kGreyRows = {0, 10, 20, 0, 30, 40};
// The tests count on a stored block giving out each byte as it comes in: 2 + 5 + 6 = 13 bytes
// complete the rows, and 4 more make 17. The rows are written out here a second time, so a change
// to kGreyRows must be made in both.
Bytes GreyStream() {
  Bytes stream = {0x78, 0x01, 0x01, 0x06, 0x00, 0xF9, 0xFF, 0, 10, 20, 0, 30, 40};
  const auto adler = static_cast<std::uint32_t>(adler32(1, kGreyRows.data(), 6));
  for (int shift = 24; shift >= 0; shift -= 8)
    stream.push_back(static_cast<std::uint8_t>(adler >> shift));
  return stream;
}

// Takes the bytes from `from` up to but without `to`. Only `to` is cut down to the size, so `from`
// must lie within the bytes.
Bytes Part(const Bytes& bytes, std::size_t from, std::size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(std::min(to, bytes.size())));
}

// The grey picture with its stream split into IDAT chunks at these bytes.
Bytes GreyPng(const std::vector<std::size_t>& splits, const std::vector<PngChunk>& after = {}) {
  const Bytes stream = GreyStream();
  std::vector<PngChunk> chunks = {Ihdr(2, 2, 8, 0)};
  // The splits must rise and stay within the 17 bytes: {5, 13} gives chunks of 5, 8 and 4 bytes,
  // and none gives a single one of 17. No IEND is added unless `after` has it.
  std::size_t from = 0;
  for (const std::size_t to : splits) {
    chunks.push_back({"IDAT", Part(stream, from, to)});
    from = to;
  }
  chunks.push_back({"IDAT", Part(stream, from, stream.size())});
  chunks.insert(chunks.end(), after.begin(), after.end());
  return BuildPng(chunks);
}

constexpr std::uint64_t kMaxStored = 1 << 20;

// ------------------------------------------------------------ the last row

TEST(PngLastRow, IsFoundAtTheByteThatCompletesIt) {
  // `chunk` counts IHDR as 0, so the first IDAT is 1. Byte 13 of the stream is what each case
  // looks for: split at 12 it is the first byte of chunk 2, split at 5 and 13 it is 13 - 5 = 8
  // bytes into chunk 2.
  struct Case {
    const char* name;
    std::vector<std::size_t> splits;
    std::size_t chunk;
    std::uint32_t bytes;
  };
  const Case cases[] = {
      {"one IDAT", {}, 1, 13},
      {"the last row's byte the first chunk's last", {13}, 1, 13},
      {"the last row's byte the second chunk's first", {12}, 2, 1},
      {"three chunks, the last holding the Adler-32 alone", {5, 13}, 2, 8},
  };
  for (const Case& c : cases) {
    const std::optional<fuzz::LastRow> last = fuzz::FindLastRow(GreyPng(c.splits), kMaxStored);
    ASSERT_TRUE(last) << c.name;
    EXPECT_EQ(last->chunk, c.chunk) << c.name;
    EXPECT_EQ(last->bytes, c.bytes) << c.name;
  }
}

TEST(PngLastRow, IsNotFoundWhereTheDataStopsOneByteShort) {
  // The stream's first 12 bytes give five of the six stored bytes, so the last row never fills.
  const Bytes stream = GreyStream();
  const Bytes png = BuildPng({Ihdr(2, 2, 8, 0), {"IDAT", Part(stream, 0, 12)}, {"IEND", {}}});
  EXPECT_FALSE(fuzz::FindLastRow(png, kMaxStored));
  // An IDAT behind another chunk is no more of the image data.
  const Bytes broken = BuildPng({Ihdr(2, 2, 8, 0),
                                 {"IDAT", Part(stream, 0, 12)},
                                 {"tEXt", {'a', 0, 'b'}},
                                 {"IDAT", Part(stream, 12, 17)}});
  // The two IDAT chunks together hold the whole stream; only the tEXt between them keeps the
  // search from reaching byte 13.
  EXPECT_FALSE(fuzz::FindLastRow(broken, kMaxStored));
  EXPECT_FALSE(fuzz::FindLastRow(GreyPng({}), 5)) << "six stored bytes, five allowed";
  // The largest picture the header can declare, interlaced or not: its
  // stored rows' size does not wrap to a small one.
  for (const std::uint8_t interlace : {0, 1}) {
    // A row of 16-bit RGBA takes 8 bytes a pixel, so the rows come to about 2^35 times 2^32 = 2^67
    // bytes, past 64 bits. Even with the largest limit the size has to be refused before memory
    // for the rows is asked for.
    const Bytes huge = BuildPng(
        {Ihdr(0xFFFFFFFF, 0xFFFFFFFF, 16, 6, interlace), {"IDAT", GreyStream()}, {"IEND", {}}});
    EXPECT_FALSE(fuzz::FindLastRow(huge, UINT64_MAX)) << int{interlace};
  }
}

TEST(PngLastRow, CutTakesAwayAllBehindItAndKeepsAFaultBeforeIt) {
  // Split at 13, the first IDAT holds every row and the second only the Adler-32, so all from the
  // second IDAT on lies behind the last row. The `true` gives IEND a wrong CRC, which the layout
  // below shows as '!'.
  const Bytes after = GreyPng({13}, {{"tEXt", {'a', 0, 'b'}}, {"ABCD", {}}, {"IEND", {}, true}});
  ASSERT_EQ(Layout(after), "IHDR[13] IDAT[13] IDAT[4] tEXt[3] ABCD[0] IEND[0]!");
  const std::optional<Bytes> cut = fuzz::CutAtLastRow(after, kMaxStored);
  ASSERT_TRUE(cut);
  const std::vector<fuzz::ChunkSpan> chunks = fuzz::Chunks(*cut);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(Layout(*cut), "IHDR[13] IDAT[" + std::to_string(chunks[1].length) + "] IEND[0]");
  // The new IDAT holds the same stored rows.
  Bytes rows(6);
  uLongf size = rows.size();
  // uncompress fails when the data would need more than the six bytes of room, so a surplus byte
  // in the new chunk would show.
  ASSERT_EQ(uncompress(rows.data(), &size, cut->data() + chunks[1].offset + 8, chunks[1].length),
            Z_OK);
  EXPECT_EQ(rows, kGreyRows);

  // A wrong CRC on a chunk before the one holding the last row stays: no
  // cut to explain it away.
  const Bytes stream = GreyStream();
  // The first 7 bytes are only the headers; no row byte comes from the chunk with the wrong CRC,
  // yet it lies before the last row and has to stop the cut.
  const Bytes before = BuildPng({Ihdr(2, 2, 8, 0),
                                 {"IDAT", Part(stream, 0, 7), true},
                                 {"IDAT", Part(stream, 7, 17)},
                                 {"IEND", {}}});
  EXPECT_FALSE(fuzz::CutAtLastRow(before, kMaxStored));
  // On the chunk that holds it, it goes.
  const Bytes on_last = BuildPng({Ihdr(2, 2, 8, 0),
                                  {"IDAT", Part(stream, 0, 7)},
                                  {"IDAT", Part(stream, 7, 17), true},
                                  {"IEND", {}}});
  ASSERT_TRUE(fuzz::CutAtLastRow(on_last, kMaxStored));
  // The same rows deflated the same way give an IDAT of the same length, so the layouts match
  // though the inputs were split differently.
  EXPECT_EQ(Layout(*fuzz::CutAtLastRow(on_last, kMaxStored)), Layout(*cut));
}

// ------------------------------------------------------------ the chunks' rewrites

TEST(PngRewrites, TakeAwayOrMendOnlyTheirChunks) {
  // No zlib stream: the rewrites tried here go by chunk framing and IHDR alone and never inflate.
  const Bytes data = {1, 2, 3};
  const PngChunk grey_header = Ihdr(1, 1, 8, 0);
  const PngChunk palette_header = Ihdr(1, 1, 1, 3);
  const PngChunk palette8_header = Ihdr(1, 1, 8, 3);
  const PngChunk idat{"IDAT", data}, iend{"IEND", {}};
  const PngChunk plte1{"PLTE", {9, 9, 9}}, plte2{"PLTE", {1, 2, 3, 4, 5, 6}};
  const PngChunk plte3{"PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  using Rewrite = Bytes (*)(fuzz::ByteSpan);
  struct Case {
    const char* name;
    Rewrite rewrite;
    std::vector<PngChunk> chunks;
    const char* layout;
  };
  // In "sB\xE0T" the hex escape ends at the T because that is no hex digit; a letter from A to F
  // there would be taken into it. The case of several palettes puts the 9-byte one before the
  // 6-byte one, so keeping the longest instead of the last would fail.
  const Case cases[] = {
      {"ancillary chunks go",
       fuzz::WithoutAncillary,
       {palette_header, {"gAMA", {0, 0, 0, 0}}, plte2, {"tEXt", data}, idat, {"zzzz", {}}, iend},
       "IHDR[13] PLTE[6] IDAT[3] IEND[0]"},
      {"an ancillary chunk with a wrong CRC goes too",
       fuzz::WithoutAncillary,
       {grey_header, {"gAMA", {0, 0, 0, 0}, true}, idat},
       "IHDR[13] IDAT[3]"},
      {"a critical chunk unknown stays",
       fuzz::WithoutAncillary,
       {grey_header, {"ABCD", {}}, idat},
       "IHDR[13] ABCD[0] IDAT[3]"},
      {"names not of letters go",
       fuzz::WithoutBadNames,
       {grey_header, {"sB\xE0T", data}, {"A1CD", {}}, {"tEXt", data}, idat},
       "IHDR[13] tEXt[3] IDAT[3]"},
      {"all palettes but the last go",
       fuzz::OnlyLastPalette,
       {palette8_header, plte1, plte3, plte2, idat},
       "IHDR[13] PLTE[6] IDAT[3]"},
      {"a palette after the image data stays",
       fuzz::OnlyLastPalette,
       {palette8_header, plte1, idat, plte2},
       "IHDR[13] PLTE[3] IDAT[3] PLTE[6]"},
      {"one palette stays",
       fuzz::OnlyLastPalette,
       {palette8_header, plte1, idat},
       "IHDR[13] PLTE[3] IDAT[3]"},
      {"a grey picture's palette goes",
       fuzz::WithoutGreyPalette,
       {grey_header, plte1, idat, iend},
       "IHDR[13] IDAT[3] IEND[0]"},
      {"a grey picture with alpha too",
       fuzz::WithoutGreyPalette,
       {Ihdr(1, 1, 8, 4), plte1, idat},
       "IHDR[13] IDAT[3]"},
      {"a colour picture keeps its palette",
       fuzz::WithoutGreyPalette,
       {Ihdr(1, 1, 8, 2), plte1, idat},
       "IHDR[13] PLTE[3] IDAT[3]"},
      {"1 bit: 3 entries cut to 2",
       fuzz::PaletteSizedToDepth,
       {palette_header, plte3, idat},
       "IHDR[13] PLTE[6] IDAT[3]"},
      {"1 bit: 2 entries as they are",
       fuzz::PaletteSizedToDepth,
       {palette_header, plte2, idat},
       "IHDR[13] PLTE[6] IDAT[3]"},
      {"2 bits: 1 entry filled to 4",
       fuzz::PaletteSizedToDepth,
       {Ihdr(1, 1, 2, 3), plte1, idat},
       "IHDR[13] PLTE[12] IDAT[3]"},
      {"8 bits: 3 entries filled to 256",
       fuzz::PaletteSizedToDepth,
       {palette8_header, plte3, idat},
       "IHDR[13] PLTE[768] IDAT[3]"},
      {"a grey picture's palette as it is",
       fuzz::PaletteSizedToDepth,
       {grey_header, plte1, idat},
       "IHDR[13] PLTE[3] IDAT[3]"},
  };
  for (const Case& c : cases) {
    // Layout marks a wrong CRC, so this also checks the CRC of each chunk the rewrites frame anew.
    EXPECT_EQ(Layout(c.rewrite(BuildPng(c.chunks))), c.layout) << c.name;
  }
  // The entries kept are the palette's own, those added black.
  const Bytes sized = fuzz::PaletteSizedToDepth(BuildPng({Ihdr(1, 1, 2, 3), plte2, idat}));
  const fuzz::ChunkSpan plte = fuzz::Chunks(sized)[1];
  // Depth 2 has room for four entries, 3 << 2 = 12 bytes: six from the palette, six of zero.
  EXPECT_EQ(Part(sized, plte.offset + 8, plte.offset + 20),
            (Bytes{1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}));
  // Bytes that are no PNG come back as they are.
  const Bytes bmp = {'B', 'M', 1, 2};
  // Without the signature the chunk list is empty, so there is nothing to drop and no header to go
  // by; each rewrite gives back a plain copy.
  EXPECT_EQ(fuzz::WithoutAncillary(bmp), bmp);
  EXPECT_EQ(fuzz::PaletteSizedToDepth(bmp), bmp);
}

TEST(PngRewrites, RightEveryCrcMendsEachWholeChunk) {
  Bytes png = BuildPng({Ihdr(2, 2, 8, 0, 0), {"gAMA", {0, 0, 0, 1}, true}, {"IEND", {}, true}});
  // The chunk declares 9 data bytes and the file ends after one, so there is no place for a CRC:
  // the mending has to stop before it and write nothing past the end.
  png.insert(png.end(), {0, 0, 0, 9, 'I', 'D', 'A', 'T', 1});
  ASSERT_EQ(Layout(png), "IHDR[13] gAMA[4]! IEND[0]! IDAT[9]...");
  fuzz::RightEveryCrc(png);
  EXPECT_EQ(Layout(png), "IHDR[13] gAMA[4] IEND[0] IDAT[9]...");
}

// ------------------------------------------------------------ against libspng

#ifdef DRAVEX_HAVE_SPNG

// A 2 x 1 picture of palette indices 0 and 1 at bit depth `depth`, with
// `palette` and the chunks `before` ahead of the image data and `after`
// behind it.
Bytes PalettePng(std::uint8_t depth, const Bytes& palette, const std::vector<PngChunk>& before = {},
                 const std::vector<PngChunk>& after = {}) {
  // Pixels are packed from the high bits down, so the second pixel's index 1 lands at bit 8 - 2 *
  // depth: 0x40 at depth 1, 0x10 at 2, 0x01 at 4. At depth 8 the shift would be negative, and the
  // indices take a byte each instead.
  const std::uint8_t indices = depth == 8 ? 0 : static_cast<std::uint8_t>(1u << (8 - 2 * depth));
  const Bytes rows = depth == 8 ? Bytes{0, 0, 1} : Bytes{0, indices};
  std::vector<PngChunk> chunks = {Ihdr(2, 1, depth, 3)};
  // `before` goes ahead of the PLTE as well, so a palette passed in it is the earlier one and
  // `palette` stays the last.
  chunks.insert(chunks.end(), before.begin(), before.end());
  chunks.push_back({"PLTE", palette});
  chunks.push_back({"IDAT", Deflated(rows)});
  chunks.insert(chunks.end(), after.begin(), after.end());
  chunks.push_back({"IEND", {}});
  return BuildPng(chunks);
}

TEST(PngDifferential, NamesEachClassForAFileThatHasItAndForNoOther) {
  const Bytes two = {10, 20, 30, 40, 50, 60};
  const Bytes three = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  const Bytes stream = GreyStream();
  Bytes adler_wrong = stream;
  adler_wrong.back() ^= 1;
  Bytes filter_5 = {0x78, 0x01, 0x01, 0x06, 0x00, 0xF9, 0xFF, 5, 10, 20, 0, 30, 40};
  // Past the 2 + 5 header bytes lie the six row bytes. Their checksum is made afresh, so that the
  // filter type, where PNG has 0 to 4, is the stream's only fault.
  const std::vector<std::uint8_t> filter_5_rows(filter_5.begin() + 7, filter_5.end());
  const auto filter_adler = static_cast<std::uint32_t>(adler32(1, filter_5_rows.data(), 6));
  for (int shift = 24; shift >= 0; shift -= 8)
    filter_5.push_back(static_cast<std::uint8_t>(filter_adler >> shift));
  const PngChunk grey = Ihdr(2, 2, 8, 0), iend{"IEND", {}};
  // A keyword, its end, compression 0, then text that inflates to 5 MiB.
  Bytes ztxt = {'a', 0, 0};
  // 5 MiB is over both of the limits ReadSpng sets, 1 MiB for a chunk and 4 MiB for all, while the
  // deflated chunk in the file stays small.
  const Bytes text = Deflated(Bytes(5 << 20, 'x'));
  ztxt.insert(ztxt.end(), text.begin(), text.end());
  struct Case {
    const char* name;
    Bytes png;
    const char* verdict;
  };
  // Compare names the first class whose rewrite is enough, so a file meant for one class holds
  // only that difference. The last file needs two rewrites: no single one brings the decoders
  // together, and it counts as several. The 1000 x 1000 picture takes 3,000,000 bytes at 24 bits,
  // over the cap of 1,048,576.
  const Case cases[] = {
      {"sound", GreyPng({}, {iend}), "agree"},
      {"sound, its stream in three chunks", GreyPng({5, 13}, {iend}), "agree"},
      {"sound palette, 1 bit", PalettePng(1, two), "agree"},
      {"an index past the palette: both paint it black", PalettePng(8, {10, 20, 30}), "agree"},
      {"16-bit RGB by its high bytes",
       BuildPng({Ihdr(1, 1, 16, 2), {"IDAT", Deflated({0, 1, 2, 3, 4, 5, 6})}, iend}), "agree"},
      {"no signature", Bytes{'B', 'M', 0, 0}, "not PNG"},
      {"beyond the cap", BuildPng({Ihdr(1000, 1000, 8, 0), iend}), "beyond the cap"},
      {"no IEND", GreyPng({}), "agree"},
      {"the stream holds a byte more than the rows",
       BuildPng({grey, {"IDAT", Deflated({0, 10, 20, 0, 30, 40, 50})}, iend}), "agree"},
      {"bytes behind the stream's end",
       BuildPng({grey, {"IDAT", stream}, {"IDAT", {1, 2, 3}}, iend}), "agree"},
      {"a wrong CRC on IEND", GreyPng({}, {{"IEND", {}, true}}), "differ after the last row"},
      {"a wrong CRC on the chunk holding the last row",
       BuildPng({grey, {"IDAT", Part(stream, 0, 7)}, {"IDAT", Part(stream, 7, 17), true}, iend}),
       "differ after the last row"},
      {"a wrong CRC on a chunk before it",
       BuildPng({grey, {"IDAT", Part(stream, 0, 7), true}, {"IDAT", Part(stream, 7, 17)}, iend}),
       "both refuse"},
      {"a critical chunk unknown after the image data", GreyPng({}, {{"ABCD", {}}, iend}),
       "differ after the last row"},
      {"a critical chunk unknown before it", BuildPng({grey, {"ABCD", {}}, {"IDAT", stream}, iend}),
       "both refuse"},
      {"a wrong Adler-32", BuildPng({grey, {"IDAT", adler_wrong}, iend}), "both refuse"},
      {"filter type 5", BuildPng({grey, {"IDAT", filter_5}, iend}), "both refuse"},
      {"the image data ends at the last row's byte, inflate holding none of it back",
       BuildPng({grey, {"IDAT", Part(stream, 0, 13)}, iend}), "agree"},
      {"the image data ends at the last row's byte, inflate holding some of it back",
       ReadFile(std::string(DRAVEX_FUZZ_DIR) + "/reproducers/data_ends_at_last_row.png"), "agree"},
      {"a tRNS for a picture with alpha: libspng reads past it too",
       BuildPng({Ihdr(1, 1, 8, 6),
                 {"tRNS", {0, 1, 0, 2, 0, 3}},
                 {"IDAT", Deflated({0, 1, 2, 3, 4})},
                 iend}),
       "agree"},
      {"a zTXt past libspng's limits", BuildPng({grey, {"zTXt", ztxt}, {"IDAT", stream}, iend}),
       "differ in an ancillary chunk"},
      {"1 bit, 3 palette entries", PalettePng(1, three), "differ in the palette's length"},
      {"1 bit, 2 palette entries", PalettePng(1, two), "agree"},
      {"a grey picture's palette", BuildPng({grey, {"PLTE", two}, {"IDAT", stream}, iend}),
       "differ in a greyscale picture's palette"},
      {"two palettes", PalettePng(8, two, {{"PLTE", three}}), "differ in a second palette"},
      {"a palette after the image data", PalettePng(8, two, {}, {{"PLTE", three}}),
       "differ after the last row"},
      {"a chunk's name not of letters", PalettePng(8, two, {{"sB\xE0T", {1, 2, 3}}}),
       "differ in a chunk's name"},
      {"two palettes and a name not of letters",
       PalettePng(8, two, {{"PLTE", three}, {"sB\xE0T", {1, 2, 3}}}), "differ in several ways"},
  };
  for (const Case& c : cases) {
    const fuzz::Comparison comparison = fuzz::Compare(c.png, 1 << 20);
    EXPECT_EQ(std::string(fuzz::VerdictName(comparison.verdict)), c.verdict)
        << c.name << ": " << comparison.ours.why << "; " << comparison.spng.why;
  }
}

// The names come without their ending, which the test below adds again to make the path.
std::vector<std::string> SuiteNames() { return NamesEndingIn(DRAVEX_PNGSUITE_DIR, ".png"); }

TEST(PngSuiteAgainstLibspng, BothDecodersGiveTheSameSamplesWhereBothAccept) {
  // Every file but these both decoders accept, and give the same picture.
  const std::map<std::string, std::string> others = {
      {"xc1n0g08", "both refuse"}, {"xc9n2c08", "both refuse"},
      {"xcrn0g04", "not PNG"},     {"xcsn0g01", "differ after the last row"},
      {"xd0n2c08", "both refuse"}, {"xd3n2c08", "both refuse"},
      {"xd9n2c08", "both refuse"}, {"xdtn0g01", "both refuse"},
      {"xhdn0g08", "both refuse"}, {"xlfn0g04", "not PNG"},
      {"xs1n0g01", "not PNG"},     {"xs2n0g01", "not PNG"},
      {"xs4n0g01", "not PNG"},     {"xs7n0g01", "not PNG"},
  };
  int agree = 0;
  for (const std::string& name : SuiteNames()) {
    const Bytes bytes = ReadFile(std::string(DRAVEX_PNGSUITE_DIR) + "/" + name + ".png");
    const fuzz::Comparison c = fuzz::Compare(bytes, 1 << 20);
    // A file absent from the table must agree, so one newly put into the directory is held to that
    // too.
    const auto other = others.find(name);
    EXPECT_EQ(std::string(fuzz::VerdictName(c.verdict)),
              other == others.end() ? "agree" : other->second)
        << name << ": " << c.ours.why << "; " << c.spng.why;
    if (c.verdict == fuzz::Verdict::kAgree) {
      ++agree;
      // The verdict has already shown the two pictures equal, so measuring ours covers both: three
      // bytes a pixel, with no padding at a row's end.
      EXPECT_EQ(c.ours.picture.rgb.size(),
                std::size_t{c.ours.picture.width} * c.ours.picture.height * 3);
    }
  }
  // The loop would pass over an empty directory without a failure; the count catches missing
  // files. With the 14 in the table it makes 175.
  EXPECT_EQ(agree, 161);
}
#else
// Without libspng there is nothing to compare with: each test says so.
constexpr const char* kNoSpng =
    "libspng is not installed (Debian: libspng-dev): nothing to compare with";
// Same suite and test names as in the other branch, so both builds list the same tests and these
// show up as skipped rather than gone.
TEST(PngDifferential, NamesEachClassForAFileThatHasItAndForNoOther) { GTEST_SKIP() << kNoSpng; }
TEST(PngSuiteAgainstLibspng, BothDecodersGiveTheSameSamplesWhereBothAccept) {
  GTEST_SKIP() << kNoSpng;
}
#endif

}  // namespace
}  // namespace dravex::test
