// Reading Photoshop templates (PSD, PSB): files built section by section
// are read to their literal pixels in every mode, depth and compression the
// cut reads; those of the modes and depths it does not read, saved without
// their merged picture, cut short or whose lengths lie are refused with the
// words of their fault; a layer section of any size is passed unread.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bitmap/bitmap.h"
#include "bitmap/load_notes.h"
#include "bitmap/psd_header.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "support/psd_builder.h"

namespace dravex::test {
namespace {

// What one load came to. The read flag and the error exclude each other, while the notes can be
// filled in either case, since the reader writes them as it goes.
struct Loaded {
  bool read = false;
  std::string error;  // class and message
  TBitmap image;
  LoadNotes notes;
};

// Turns a thrown Exception into text, so a test can compare refusals as strings. Anything thrown
// that is not an Exception still leaves this function and fails the test in gtest's own way.
Loaded Load(TStream& stream, std::uint64_t cap = kMaxPixelBytes) {
  Loaded loaded;
  try {
    // The notes live outside the try block's reach: what the reader noted before it threw is still
    // there for Fault and the header checks.
    loaded.image.LoadTemplateFromStream(stream, cap, &loaded.notes);
    // Reached only when the load returned without throwing, so a half-read picture never counts as
    // read.
    loaded.read = true;
  } catch (const Exception& error) {
    loaded.error = std::string(error.ClassName()) + ": " + error.Message();
  }
  return loaded;
}

// The stream is set over the bytes of the file, which must outlive the load; a temporary passed as
// the argument does, up to the end of the caller's full expression.
Loaded Load(const Bytes& file, std::uint64_t cap = kMaxPixelBytes) {
  TMemoryStream stream(file.data(), file.size());
  return Load(stream, cap);
}

// The fault of a file refused, or what it was instead.
std::string Fault(const Loaded& loaded) {
  // The bracketed words cannot be mistaken for a fault of the reader, so a file read against
  // expectation shows up in the comparison as itself.
  if (loaded.read) return "(read)";
  // Each refusal of a template is expected under this one class and message, the details being in
  // the notes. Any other exception is returned whole, so it fails the comparison by name.
  if (loaded.error != "EInvalidGraphic: Bitmap image is not valid") return loaded.error;
  // Must come before the next line, which looks into the optional.
  if (!loaded.notes.psd) return "(no Photoshop notes)";
  return loaded.notes.psd->fault;
}

// The picture's pixels as hex RGB, rows apart by " / ".
std::string Pixels(const TBitmap& image) {
  std::string out;
  for (int y = 0; y < image.Height(); ++y) {
    if (y > 0) out += " / ";
    const std::uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x) {
      char hex[8];
      // A scan line holds three bytes a pixel in the order blue, green, red, so they are printed
      // from the last to the first: 50 30 10 in memory becomes "103050". Six digits and the
      // closing zero fit the eight chars.
      std::snprintf(hex, sizeof hex, "%02x%02x%02x", row[3 * x + 2], row[3 * x + 1], row[3 * x]);
      out += (x > 0 ? " " : "") + std::string(hex);
    }
  }
  return out;
}

// The pixels a record marks, as "x,y" in row order.
std::string Marked(const PixelMarks& marks, int width, int height) {
  std::string out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Marks are asked for pixel by pixel within the given size, so a mark outside width and
      // height would not show here.
      if (marks.Test(x, y))
        out += (out.empty() ? "" : " ") + std::to_string(x) + "," + std::to_string(y);
    }
  }
  return out;
}

// The arguments come mode first and width before height, but the struct is filled in its own
// order, version, channels, height, width, depth, mode. Swapping two of these compiles silently,
// as several share a type.
PsdHeader Header(std::uint16_t mode, std::uint16_t depth, std::uint16_t channels,
                 std::uint32_t width, std::uint32_t height, std::uint16_t version = 1) {
  return {version, channels, height, width, depth, mode};
}

// 5 x 2 pixels of 8-bit RGB, with runs for PackBits and rows apart.
const Bytes kRed = {0x10, 0x10, 0x10, 0x10, 0x11, 0x20, 0x21, 0x22, 0x23, 0x24};
// The first row has no two equal neighbours and the second is a single run, the two extremes for
// PackBits.
const Bytes kGreen = {0x30, 0x31, 0x32, 0x33, 0x34, 0x40, 0x40, 0x40, 0x40, 0x40};
// The second row has a run of three between single bytes, so literals and repeats meet within one
// row.
const Bytes kBlue = {0x50, 0x50, 0x50, 0x50, 0x50, 0x60, 0x61, 0x61, 0x61, 0x62};
// The three planes above, woven together by hand: the first pixel takes 10 from red, 30 from green
// and 50 from blue. It must be changed along with any of them.
const char* const kRgbPixels =
    "103050 103150 103250 103350 113450 / 204060 214061 224061 234061 244062";

// The same samples at 16 bits: low bytes that carry when a row's words are
// made deltas, so that bytes undone one at a time come out wrong.
Bytes Wide(const Bytes& plane) {
  // Samples go high byte first. The low bytes run C0, F0, 20, 50, 80 and start again with each row
  // of five. For red's second and third samples, 10F0 and 1020, the delta is FF30: added as a word
  // it gives 1020, but byte by byte the high half would come out 0F.
  Bytes out;
  for (std::size_t i = 0; i < plane.size(); ++i) {
    out.push_back(plane[i]);
    out.push_back(static_cast<std::uint8_t>(0xC0 + 0x30 * (i % 5)));
  }
  return out;
}

// The base most cases start from. Since Wide keeps each 8-bit sample as the high byte, both depths
// must read to the same kRgbPixels.
PsdFile Rgb(std::uint16_t compression, std::uint16_t depth = 8, std::uint16_t version = 1) {
  PsdFile file;
  file.header = Header(kPsdRgb, depth, 3, 5, 2, version);
  file.compression = compression;
  // The planes must match the depth declared in the header: 10 bytes each at 8 bits, 20 at 16.
  file.planes = depth == 16 ? std::vector<Bytes>{Wide(kRed), Wide(kGreen), Wide(kBlue)}
                            : std::vector<Bytes>{kRed, kGreen, kBlue};
  return file;
}

// Works on its own copy, so calls can be nested around Rgb. The sign of the count matters: a
// negative one declares that the first further channel is the merged picture's transparency. The
// filler is a number of bytes to stand for layer data.
PsdFile WithLayers(PsdFile file, std::int16_t count, std::uint64_t filler = 0) {
  file.layer_count = count;
  file.layer_filler = filler;
  return file;
}

struct PixelCase {
  const char* name;
  PsdFile file;
  std::string pixels;
};

// Builds each file, loads it and compares with pixels written out by hand, so an error shared by
// builder and reader would still show. Cases that differ only in storage share one expected
// string.
TEST(PsdReader, EachModeDepthAndCompressionReadsToItsPixels) {
  // Zip data may be one stream through all channels or a new stream for each; these two files take
  // the second way, plain and with prediction.
  PsdFile per_channel = Rgb(kPsdZip);
  per_channel.zip_stream_per_channel = true;
  PsdFile per_channel_predicted = Rgb(kPsdZipPredicted, 16);
  per_channel_predicted.zip_stream_per_channel = true;
  PsdFile grey;
  grey.header = Header(kPsdGrayscale, 8, 1, 3, 2);
  grey.planes = {{0x00, 0x80, 0xFF, 0x01, 0x02, 0x03}};
  PsdFile grey16 = grey;
  grey16.header.depth = 16;
  // The samples are chosen to tell truncation from rounding: 00FF must read as 00 and 037F as 03,
  // which means the high byte alone is kept.
  grey16.planes = {{0x00, 0xFF, 0x80, 0x01, 0xFF, 0xFF, 0x01, 0x00, 0x02, 0x80, 0x03, 0x7F}};
  grey16.compression = kPsdPackBits;
  // Shares the grey planes and expects the grey pixels: a duotone is read as its grey values,
  // without its inks.
  PsdFile duotone = grey;
  duotone.header.mode = kPsdDuotone;
  duotone.colour_mode_data = Bytes(30, 0x77);  // the inks' settings, passed over
  // 10 pixels a row: two bytes, the last six bits of the second unused.
  PsdFile bits;
  bits.header = Header(kPsdBitmap, 1, 1, 10, 2);
  // A set bit is black. A0 is 10100000, so the row opens black, white, black and then five whites;
  // 40 adds white and black. In the second row BF gives black and white, and its six unused bits
  // are set to show that they are ignored.
  bits.planes = {{0xA0, 0x40, 0x01, 0xBF}};
  bits.compression = kPsdPackBits;
  PsdFile indexed;
  indexed.header = Header(kPsdIndexed, 8, 1, 4, 1);
  indexed.colour_mode_data = Bytes(768, 0);
  // The table is stored plane by plane: 256 reds, then 256 greens, then 256 blues. Index 1 thus
  // reads as red 01, green FE, blue 5A; a reader taking it as triples would get other colours.
  for (int i = 0; i < 256; ++i) {
    indexed.colour_mode_data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    indexed.colour_mode_data[static_cast<std::size_t>(256 + i)] =
        static_cast<std::uint8_t>(255 - i);
    indexed.colour_mode_data[static_cast<std::size_t>(512 + i)] = 0x5A;
  }
  indexed.planes = {{0, 1, 2, 255}};
  PsdFile spot = Rgb(kPsdRaw);  // a further channel with no word of transparency: dropped
  // The declared number of channels has to grow together with the planes, or the file would not
  // hold what its header says.
  spot.header.channels = 4;
  spot.planes.push_back(Bytes(10, 0x99));

  const PixelCase cases[] = {
      {"RGB 8 raw", Rgb(kPsdRaw), kRgbPixels},
      {"RGB 8 PackBits", Rgb(kPsdPackBits), kRgbPixels},
      {"RGB 8 zip", Rgb(kPsdZip), kRgbPixels},
      {"RGB 8 zip with prediction", Rgb(kPsdZipPredicted), kRgbPixels},
      {"RGB 8 zip, a stream a channel", per_channel, kRgbPixels},
      {"RGB 16 raw", Rgb(kPsdRaw, 16), kRgbPixels},
      {"RGB 16 PackBits", Rgb(kPsdPackBits, 16), kRgbPixels},
      {"RGB 16 zip", Rgb(kPsdZip, 16), kRgbPixels},
      {"RGB 16 zip with prediction", Rgb(kPsdZipPredicted, 16), kRgbPixels},
      {"RGB 16 zip with prediction, a stream a channel", per_channel_predicted, kRgbPixels},
      {"PSB raw", Rgb(kPsdRaw, 8, 2), kRgbPixels},
      {"PSB PackBits", Rgb(kPsdPackBits, 8, 2), kRgbPixels},
      {"PSB 16 PackBits with layers", WithLayers(Rgb(kPsdPackBits, 16, 2), 3, 100), kRgbPixels},
      {"PSD PackBits with layers", WithLayers(Rgb(kPsdPackBits), 3, 100), kRgbPixels},
      {"RGB and a spot channel", spot, kRgbPixels},
      {"Grayscale 8", grey, "000000 808080 ffffff / 010101 020202 030303"},
      {"Grayscale 16", grey16, "000000 808080 ffffff / 010101 020202 030303"},
      {"Duotone 8", duotone, "000000 808080 ffffff / 010101 020202 030303"},
      {"Bitmap", bits,
       "000000 ffffff 000000 ffffff ffffff ffffff ffffff ffffff ffffff 000000 / "
       "ffffff ffffff ffffff ffffff ffffff ffffff ffffff 000000 000000 ffffff"},
      {"Indexed", indexed, "00ff5a 01fe5a 02fd5a ff005a"},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded loaded = Load(BuildPsd(c.file));
    // A failed assertion ends the whole test, not just this case, because what follows looks at a
    // picture that would not be there.
    ASSERT_TRUE(loaded.read) << Fault(loaded);
    EXPECT_EQ(Pixels(loaded.image), c.pixels);
    ASSERT_TRUE(loaded.notes.psd.has_value());
    EXPECT_EQ(loaded.notes.psd->fault, "");
    EXPECT_FALSE(loaded.notes.psd->transparency);
    // Nothing may be marked even for the spot channel, whose samples of 99 would count as partly
    // transparent if taken for alpha.
    EXPECT_FALSE(loaded.notes.not_opaque.Any());
  }
}

TEST(PsdReader, NotesSayWhatTheFileIs) {
  // Values that differ from one another are used, so that two notes mixed up would be seen:
  // version 2, 3 channels, 5 x 2 pixels, 16 bits, 14 layers.
  const Loaded loaded = Load(BuildPsd(WithLayers(Rgb(kPsdPackBits, 16, 2), 14)));
  ASSERT_TRUE(loaded.read) << Fault(loaded);
  const PsdNotes& psd = *loaded.notes.psd;
  ASSERT_TRUE(psd.header.has_value());
  EXPECT_EQ(psd.header->version, 2);
  EXPECT_EQ(psd.header->channels, 3);
  EXPECT_EQ(psd.header->width, 5u);
  EXPECT_EQ(psd.header->height, 2u);
  EXPECT_EQ(psd.header->depth, 16);
  // Compared with the plain number, as the compression is below, which ties kPsdRgb and
  // kPsdPackBits to the values stored in a file.
  EXPECT_EQ(psd.header->mode, 3);
  EXPECT_EQ(psd.compression, std::optional<std::uint16_t>(1));
  EXPECT_EQ(psd.layer_count, std::optional<std::int32_t>(14));
  EXPECT_EQ(loaded.notes.width, 5);
  EXPECT_EQ(loaded.notes.height, 2);
  // No layer section at all: no count.
  const Loaded flat = Load(BuildPsd(Rgb(kPsdRaw)));
  // An absent count is not the same as a count of 0, which a layer section can state itself.
  EXPECT_EQ(flat.notes.psd->layer_count, std::nullopt);
}

// The alpha of 5 x 2 pixels: full, one below, between, none.
const Bytes kAlpha = {0xFF, 0xFE, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};

struct TransparencyCase {
  const char* name;
  PsdFile file;
  bool transparency;
  std::string marked;
};

// The same extra plane is transparency or not depending on the layer count alone. In all cases the
// colours must come out untouched, not blended with the alpha.
TEST(PsdReader, AFurtherChannelIsTransparencyOnlyByANegativeLayerCount) {
  // Takes the file by value and raises the channel count with the new plane, so header and planes
  // stay in step.
  const auto with_alpha = [](PsdFile file, const Bytes& alpha) {
    file.header.channels = static_cast<std::uint16_t>(file.header.channels + 1);
    file.planes.push_back(alpha);
    return file;
  };
  Bytes alpha16;
  for (const std::uint8_t a : kAlpha) {
    alpha16.push_back(a);
    // Full alpha becomes FFFF and the others get a low byte of 00, so 80 becomes 8000.
    alpha16.push_back(a == 0xFF ? 0xFF : 0x00);
  }
  // This is why the 16-bit cases mark 0,0 and the 8-bit ones do not: opaque means all 16 bits set,
  // and a reader that looked at the high byte alone would miss this pixel.
  alpha16[1] = 0xFE;  // 0xFFFE: below full, its high byte full
  // A 16-bit file's layers in an Lr16 block behind an empty layer info:
  // the global mask info's length, a block before it padded to 4 bytes,
  // then Lr16 and its count.
  PsdFile lr16 = with_alpha(Rgb(kPsdRaw, 16), alpha16);
  // Four bytes of layer info length and four of global mask length are zero. The block Patt
  // declares 3 bytes and is followed by one of padding, so stepping by the bare length would miss
  // the next 8BIM. Lr16 declares 2 bytes, FF FE, which is -2 as a signed word.
  lr16.layer_section =
      Bytes{0, 0, 0, 0, 0, 0,   0,   0,   '8', 'B', 'I', 'M', 'P', 'a', 't', 't', 0, 0,    0,
            3, 1, 2, 3, 0, '8', 'B', 'I', 'M', 'L', 'r', '1', '6', 0,   0,   0,   2, 0xFF, 0xFE};
  PsdFile lr16_psb = lr16;
  lr16_psb.header.version = 2;
  // In a PSB the layer info's length takes 8 bytes, which with the mask's 4 makes the twelve
  // leading zeros, and Lr16's own length takes 8 too. Its count FF FF is -1.
  lr16_psb.layer_section = Bytes{0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, '8', 'B',  'I',
                                 'M', 'L', 'r', '1', '6', 0, 0, 0, 0, 0, 0, 0, 2,   0xFF, 0xFF};
  // The last case has a negative count but three channels, so there is no plane to be the
  // transparency and nothing may be noted.
  const TransparencyCase cases[] = {
      {"layer count -1", with_alpha(WithLayers(Rgb(kPsdPackBits), -1), kAlpha), true,
       "1,0 2,0 3,0 4,1"},
      {"layer count -1, 16 bits", with_alpha(WithLayers(Rgb(kPsdZipPredicted, 16), -1), alpha16),
       true, "0,0 1,0 2,0 3,0 4,1"},
      {"Lr16's count -2", lr16, true, "0,0 1,0 2,0 3,0 4,1"},
      {"Lr16's count -1 in a PSB", lr16_psb, true, "0,0 1,0 2,0 3,0 4,1"},
      {"layer count 2", with_alpha(WithLayers(Rgb(kPsdPackBits), 2), kAlpha), false, ""},
      {"layer count 0", with_alpha(WithLayers(Rgb(kPsdRaw), 0), kAlpha), false, ""},
      {"no layer section", with_alpha(Rgb(kPsdZip), kAlpha), false, ""},
      {"layer count -1, no further channel", WithLayers(Rgb(kPsdRaw), -1), false, ""},
  };
  for (const TransparencyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded loaded = Load(BuildPsd(c.file));
    ASSERT_TRUE(loaded.read) << Fault(loaded);
    // The colours are the stored ones, the alpha dropped.
    EXPECT_EQ(Pixels(loaded.image), kRgbPixels);
    EXPECT_EQ(loaded.notes.psd->transparency, c.transparency);
    EXPECT_EQ(Marked(loaded.notes.not_opaque, 5, 2), c.marked);
    // A cut without notes makes the same picture.
    TBitmap plain;
    const Bytes bytes = BuildPsd(c.file);
    TMemoryStream stream(bytes.data(), bytes.size());
    // Leaves out the notes, so the reader must find its way without a place to write them.
    plain.LoadTemplateFromStream(stream);
    EXPECT_EQ(Pixels(plain), kRgbPixels);
  }
}

// Two rules are told apart. An index at or past the declared count is painted black and marked as
// past the table; the transparent index keeps its colour and is marked as not opaque.
TEST(PsdReader, IndexedColoursPastTheCountAndTheTransparentIndexAreNoted) {
  PsdFile file;
  file.header = Header(kPsdIndexed, 8, 1, 5, 1);
  file.colour_mode_data = Bytes(768, 0x44);
  // Indices on both sides of each count tried: with 3 entries, 2 is the last one inside, while 3
  // and 255 lie past it.
  file.planes = {{0, 1, 2, 3, 255}};
  // Resource 1046 carries the number of colours and 1047 the transparent index. Without 1046 the
  // full 256 are assumed; a stated 0 is taken at its word and makes each pixel black.
  struct Case {
    const char* name;
    std::vector<PsdResource> resources;
    std::string pixels, past, transparent;
    std::uint32_t entries;
  } const cases[] = {
      {"no count", {}, "444444 444444 444444 444444 444444", "", "", 256},
      {"3 entries, index 1 transparent",
       {{1046, BigEndian16(3), ""}, {1047, BigEndian16(1), ""}},
       "444444 444444 444444 000000 000000",
       "3,0 4,0",
       "1,0",
       3},
      {"256 entries, index 255 transparent",
       {{1046, BigEndian16(256), ""}, {1047, BigEndian16(255), ""}},
       "444444 444444 444444 444444 444444",
       "",
       "4,0",
       256},
      {"0 entries",
       {{1046, BigEndian16(0), "named"}},
       "000000 000000 000000 000000 000000",
       "0,0 1,0 2,0 3,0 4,0",
       "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is shared by the cases, so the whole list is replaced and nothing of the case
    // before is left.
    file.resources = c.resources;
    const Loaded loaded = Load(BuildPsd(file));
    ASSERT_TRUE(loaded.read) << Fault(loaded);
    EXPECT_EQ(Pixels(loaded.image), c.pixels);
    EXPECT_EQ(loaded.notes.colour_entries, c.entries);
    EXPECT_EQ(Marked(loaded.notes.past_table, 5, 1), c.past);
    EXPECT_EQ(Marked(loaded.notes.not_opaque, 5, 1), c.transparent);
  }
}

// Resource 1057 is the version info, with a flag for whether a merged picture was saved. Only a
// clear 0 refuses the file: if the resource is missing or ends before the flag, the file is read.
TEST(PsdReader, TheVersionInfoSaysWhetherTheMergedPictureIsThere) {
  const std::string refused =
      "saved without its merged picture: turn on Maximize PSD and PSB File Compatibility "
      "(Preferences > File Handling) and save again";
  struct Case {
    const char* name;
    std::vector<PsdResource> resources;
    std::string fault;
  } const cases[] = {
      {"no version info", {}, "(read)"},
      {"has merged data 1", {{1057, VersionInfo(true), ""}}, "(read)"},
      {"has merged data 0", {{1057, VersionInfo(false), ""}}, refused},
      {"has merged data 0 among others",
       {{1005, Bytes(16, 1), "res"}, {1057, VersionInfo(false), "x"}, {1036, Bytes(3, 2), ""}},
       refused},
      {"a version info too short to say", {{1057, Bytes{0, 0, 0, 1}, ""}}, "(read)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PsdFile file = Rgb(kPsdPackBits);
    file.resources = c.resources;
    const Loaded loaded = Load(BuildPsd(file));
    EXPECT_EQ(Fault(loaded), c.fault);
    // The header is noted also when the file is refused.
    ASSERT_TRUE(loaded.notes.psd->header.has_value());
    EXPECT_EQ(loaded.notes.psd->header->mode, kPsdRgb);
  }
}

// A damaged file as finished bytes, with the exact words expected of the reader; a change to the
// reader's wording has to be made here as well.
struct FaultCase {
  const char* name;
  Bytes file;
  std::string fault;
};

void ExpectFaults(const std::vector<FaultCase>& cases) {
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Fault(Load(c.file)), c.fault);
  }
}

// Keeps the planes the file has and fills up with zero planes of 10 bytes, or drops surplus ones,
// to match the declared channels. The planes do not follow the declared size, which is harmless
// while the header is refused before they are reached.
Bytes WithHeader(PsdHeader header, PsdFile file = Rgb(kPsdRaw)) {
  file.header = header;
  file.planes.resize(header.channels, Bytes(10, 0));
  return BuildPsd(file);
}

TEST(PsdReader, ModesAndDepthsItDoesNotReadAreRefusedSayingWhatToDo) {
  const std::string rgb_color =
      " mode, which dravex does not read: choose Image > Mode > RGB "
      "Color and save again";
  const std::string eight_bits =
      "it has 32 bits a channel, which dravex does not read: choose Image > Mode > 8 "
      "Bits/Channel and save again";
  // CMYK gives the same words at 8 and 16 bits, as the mode itself is what cannot be read. The
  // 32-bit cases are in modes that are read, so there the depth is named.
  ExpectFaults({
      {"CMYK", WithHeader(Header(kPsdCmyk, 8, 4, 5, 2)), "it is in CMYK" + rgb_color},
      {"CMYK at 16 bits", WithHeader(Header(kPsdCmyk, 16, 4, 5, 2)), "it is in CMYK" + rgb_color},
      {"Lab", WithHeader(Header(kPsdLab, 8, 3, 5, 2)), "it is in Lab" + rgb_color},
      {"Multichannel", WithHeader(Header(kPsdMultichannel, 8, 2, 5, 2)),
       "it is in Multichannel" + rgb_color},
      {"RGB 32", WithHeader(Header(kPsdRgb, 32, 3, 5, 2)), eight_bits},
      {"Grayscale 32", WithHeader(Header(kPsdGrayscale, 32, 1, 5, 2)), eight_bits},
      {"Duotone 32", WithHeader(Header(kPsdDuotone, 32, 1, 5, 2)), eight_bits},
  });
}

TEST(PsdReader, AHeaderThatIsNotSoundIsRefusedSayingWhat) {
  // Limits are tried one step outside: version 3, 57 channels, 30001 and 300001 pixels, 257
  // colours. A mode without a name is given as its number, hence "mode 5 mode".
  ExpectFaults({
      {"version 3", WithHeader(Header(kPsdRgb, 8, 3, 5, 2, 3)),
       "its header declares version 3, which Photoshop does not have (1 is PSD, 2 is PSB)"},
      {"Bitmap at 8 bits", WithHeader(Header(kPsdBitmap, 8, 1, 5, 2)),
       "its header declares Bitmap mode at 8 bits a channel, which Photoshop does not have"},
      {"Indexed at 16 bits", WithHeader(Header(kPsdIndexed, 16, 1, 5, 2)),
       "its header declares Indexed mode at 16 bits a channel, which Photoshop does not have"},
      {"RGB at 1 bit", WithHeader(Header(kPsdRgb, 1, 3, 5, 2)),
       "its header declares RGB mode at 1 bits a channel, which Photoshop does not have"},
      {"RGB at 7 bits", WithHeader(Header(kPsdRgb, 7, 3, 5, 2)),
       "its header declares RGB mode at 7 bits a channel, which Photoshop does not have"},
      {"mode 5", WithHeader(Header(5, 8, 3, 5, 2)),
       "its header declares mode 5 mode at 8 bits a channel, which Photoshop does not have"},
      {"RGB of 2 channels", WithHeader(Header(kPsdRgb, 8, 2, 5, 2)),
       "its header declares 2 channels, which RGB mode at 3 to 56 does not have"},
      {"57 channels", WithHeader(Header(kPsdGrayscale, 8, 57, 5, 2)),
       "its header declares 57 channels, which Grayscale mode at 1 to 56 does not have"},
      {"0 channels", WithHeader(Header(kPsdGrayscale, 8, 0, 5, 2)),
       "its header declares 0 channels, which Grayscale mode at 1 to 56 does not have"},
      {"width 0", WithHeader(Header(kPsdRgb, 8, 3, 0, 2)),
       "its header declares 0 x 2 pixels, which a PSD file does not have (1 to 30000 a side)"},
      {"a PSD 30001 wide", WithHeader(Header(kPsdRgb, 8, 3, 30001, 2)),
       "its header declares 30001 x 2 pixels, which a PSD file does not have (1 to 30000 a "
       "side)"},
      {"a PSB 300001 high", WithHeader(Header(kPsdRgb, 8, 3, 1, 300001, 2)),
       "its header declares 1 x 300001 pixels, which a PSB file does not have (1 to 300000 a "
       "side)"},
      {"more than dravex can hold", WithHeader(Header(kPsdRgb, 8, 3, 30000, 30000)),
       "its header declares 30000 x 30000 pixels, more than dravex can hold"},
      {"compression 4",
       [] {
         PsdFile file = Rgb(kPsdRaw);
         file.compression = 4;
         return BuildPsd(file);
       }(),
       "its image data declares compression 4, which Photoshop does not have"},
      {"an indexed colour table of 767 bytes",
       [] {
         PsdFile file;
         file.header = Header(kPsdIndexed, 8, 1, 5, 2);
         // One byte less than the 3 x 256 a table needs.
         file.colour_mode_data = Bytes(767, 0);
         file.planes = {Bytes(10, 0)};
         return BuildPsd(file);
       }(),
       "its colour mode data is 767 bytes long, not the 768 of an indexed picture's colour "
       "table"},
      {"257 colours",
       [] {
         PsdFile file;
         file.header = Header(kPsdIndexed, 8, 1, 5, 2);
         file.colour_mode_data = Bytes(768, 0);
         file.resources = {{1046, BigEndian16(257), ""}};
         file.planes = {Bytes(10, 0)};
         return BuildPsd(file);
       }(),
       "its image resource 1046 gives 257 colours, more than a colour table's 256"},
  });
  // 30000 x 1 at the cap's exact boundary row: 90000 bytes a row.
  EXPECT_EQ(Fault(Load(WithHeader(Header(kPsdRgb, 8, 3, 30000, 1)), 90000)),
            "its image data ends early, in channel 0 at row 0: the file ends there");
  // One byte below the row's 90000, so the cap refuses it. At 90000 the size passes, and the fault
  // is instead that the 30 bytes of planes do not fill the first row.
  EXPECT_EQ(Fault(Load(WithHeader(Header(kPsdRgb, 8, 3, 30000, 1)), 89999)),
            "its header declares 30000 x 1 pixels, more than dravex can hold");
}

// Bytes at `offset` replaced.
Bytes Patched(Bytes file, std::size_t offset, const Bytes& bytes) {
  // Overwrites in place, so the length stays the same and later offsets hold. The bytes must fit
  // between the offset and the end of the file; nothing here checks it.
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
  return file;
}

// PackBits codes work thus: n up to 127 copies the next n + 1 bytes, n from 129 repeats the next
// byte 257 - n times, and 128 does nothing. A row must fill its width exactly, and from the bytes
// its count grants.
TEST(PsdReader, PackBitsRowsThatLieAreRefusedNotReadPast) {
  // 5 x 2 grey; rows given packed, each with its count in the table.
  const auto packed = [](std::vector<Bytes> rows, std::vector<std::uint16_t> counts = {}) {
    PsdFile file;
    file.header = Header(kPsdGrayscale, 8, 1, 5, 2);
    file.compression = kPsdPackBits;
    Bytes data;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // With no counts given, each row states its true size; otherwise there must be one count for
      // each row, true or false.
      const Bytes count =
          BigEndian16(counts.empty() ? static_cast<std::uint16_t>(rows[i].size()) : counts[i]);
      data.insert(data.end(), count.begin(), count.end());
    }
    // A second loop is needed because the table of counts stands whole before the first row.
    for (const Bytes& row : rows) data.insert(data.end(), row.begin(), row.end());
    // Given outright, this takes the place of encoded planes, so the file can hold rows an encoder
    // would not write.
    file.image_data = data;
    return BuildPsd(file);
  };
  const Bytes good = {0xFC, 7};  // 7 five times
  EXPECT_EQ(Pixels(Load(packed({good, {4, 1, 2, 3, 4, 5}})).image),
            "070707 070707 070707 070707 070707 / 010101 020202 030303 040404 050505");
  // A no-op code (128) anywhere is read past.
  EXPECT_EQ(Pixels(Load(packed({{0x80, 0xFC, 7, 0x80}, {0xFD, 1, 0x80, 0x00, 2}})).image),
            "070707 070707 070707 070707 070707 / 010101 010101 010101 010101 020202");
  // Row 0 is sound in the cases that use these words, so the fault must name row 1. FB repeats 6
  // times into a row of 5; a literal code of 4 needs 6 bytes in all, more than a count of 4
  // allows; FD repeats 4 times and leaves the row one short.
  const std::string at1 = "its PackBits image data in channel 0 at row 1 ";
  ExpectFaults({
      {"a repeat past the row", packed({good, {0xFB, 9}}),
       at1 + "(2 bytes) unpacks past the row's end"},
      {"a literal past the row", packed({good, {5, 1, 2, 3, 4, 5, 6}}),
       at1 + "(7 bytes) unpacks past the row's end"},
      {"codes past a whole row", packed({good, {0xFC, 9, 0, 1}}),
       at1 + "(4 bytes) unpacks past the row's end"},
      {"a literal past its count", packed({good, {4, 1, 2, 3, 4, 5}}, {2, 4}),
       at1 + "(4 bytes) needs bytes past its byte count"},
      {"a repeat past its count", packed({good, {0xFC, 9}}, {2, 1}),
       at1 + "(1 bytes) needs bytes past its byte count"},
      {"a row short of its width", packed({good, {0xFD, 9}}),
       at1 + "(2 bytes) unpacks to less than its row"},
      {"a count of 0", packed({good, {}}), at1 + "(0 bytes) unpacks to less than its row"},
      {"counts past the file's end", packed({good, good}, {2, 3}),
       "its image data ends early, in channel 0 at row 1: the file ends there"},
      {"counts of 65535", packed({good, good}, {0xFFFF, 0xFFFF}),
       "its image data ends early, in channel 0 at row 0: the file ends there"},
      {"a table past the file's end",
       [] {
         PsdFile file = Rgb(kPsdPackBits);
         file.image_data = Bytes(11, 0);  // 12 bytes of counts for 3 x 2 rows
         return BuildPsd(file);
       }(),
       "its image data ends early, in its table of PackBits byte counts: the file ends there"},
  });
  // A PSB's counts are 4 bytes: one of 2^32 - 1.
  PsdFile psb = Rgb(kPsdPackBits, 8, 2);
  Bytes data = EncodePlanes(psb);
  // Offset 4 is the second count of the table, that of channel 0 at row 1, which is where the
  // fault has to point.
  psb.image_data = Patched(data, 4, {0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(Fault(Load(BuildPsd(psb))),
            "its image data ends early, in channel 0 at row 1: the file ends there");
}

TEST(PsdReader, ZipDataThatDoesNotInflateOrEndsEarlyIsRefused) {
  PsdFile damaged = Rgb(kPsdZip);
  // Two bytes of FF do not pass zlib's header check, so it fails before inflating a single byte.
  damaged.image_data = Bytes(40, 0xFF);
  Bytes whole = EncodePlanes(Rgb(kPsdZip));
  PsdFile short_data = Rgb(kPsdZip);
  // The last 4 bytes of a zlib stream are its checksum; taking 12 cuts into the compressed data
  // too. The first two channels still inflate, so the fault falls in the third.
  short_data.image_data = Bytes(whole.begin(), whole.end() - 12);
  PsdFile tiny = Rgb(kPsdZip);
  tiny.header.width = 30000;
  tiny.header.height = 30000;
  tiny.image_data = Bytes(10, 0);
  ExpectFaults({
      {"not zlib", BuildPsd(damaged),
       "its zip-compressed image data does not inflate in channel 0 at row 0: zlib says "
       "incorrect header check"},
      {"cut short", BuildPsd(short_data),
       "its image data ends early, in channel 2 at row 0: the file ends there"},
  });
  // The cap is raised to 3221225472 bytes so that 30000 x 30000 x 3 = 2700000000 passes it.
  // Deflate shrinks data to about a thousandth at best, so 10 bytes can be refused before anything
  // is inflated.
  EXPECT_EQ(Fault(Load(BuildPsd(tiny), std::uint64_t{3} << 30)),
            "its image data ends early: 10 bytes of zip data cannot inflate to the 2700000000 "
            "bytes of its channels");
}

TEST(PsdReader, AFileCutShortAnywhereIsRefusedSayingWhere) {
  PsdFile file = WithLayers(Rgb(kPsdRaw), 2, 6);
  file.resources = {{1057, VersionInfo(true), ""}};
  const Bytes whole = BuildPsd(file);
  // Header 26, colour mode data 4, resources 4 + 18, layers 4 + 4 + 2 + 6,
  // compression 2, then 30 bytes of planes.
  ASSERT_EQ(whole.size(), 100u);
  const auto cut = [&](std::size_t size) {
    return Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
  };
  // With the sizes above, the layer section's length starts at 52, the compression at 68 and the
  // planes at 70, 80 and 90. A cut at 86 leaves green 6 bytes: its first row whole, its second
  // with one byte of five.
  ExpectFaults({
      {"in the header", cut(25), "the file ends inside its header"},
      {"in the colour mode data's length", cut(29), "the file ends inside its colour mode data"},
      {"in the resources' length", cut(31), "the file ends inside its image resources"},
      {"in the resources", cut(40), "the file ends inside its image resources"},
      {"in the layer section's length", cut(55), "the file ends inside its layer and mask section"},
      {"in the layer section", cut(65), "the file ends inside its layer and mask section"},
      {"in the compression", cut(69), "the file ends inside its image data"},
      {"before the planes", cut(70),
       "its image data ends early, in channel 0 at row 0: the file ends there"},
      {"in the green plane's second row", cut(86),
       "its image data ends early, in channel 1 at row 1: the file ends there"},
      {"one byte short", cut(99),
       "its image data ends early, in channel 2 at row 1: the file ends there"},
  });
  // Every length from the BMP's shortest file on, in every compression.
  for (const std::uint16_t compression : {kPsdRaw, kPsdPackBits, kPsdZip, kPsdZipPredicted}) {
    // A PSB at 16 bits with layers and transparency, so the cuts also fall in the 8-byte lengths
    // and in the alpha plane.
    PsdFile each = WithLayers(Rgb(compression, 16, 2), -1);
    each.header.channels = 4;
    each.planes.push_back(Wide(kAlpha));
    const Bytes bytes = BuildPsd(each);
    // Shows first that the whole file is sound, so that a refusal below is due to the cut.
    ASSERT_TRUE(Load(bytes).read) << compression;
    for (std::size_t size = 14; size < bytes.size(); ++size) {
      SCOPED_TRACE(std::to_string(compression) + " cut at " + std::to_string(size));
      const Loaded loaded =
          Load(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
      // This is the line that proves the refusal: the next would also be content with "(read)",
      // and adds that the fault has words.
      EXPECT_EQ(loaded.error, "EInvalidGraphic: Bitmap image is not valid");
      EXPECT_NE(Fault(loaded), "");
    }
  }
}

TEST(PsdReader, LengthsThatOverflowAreRefused) {
  const Bytes sound = BuildPsd(Rgb(kPsdRaw));  // resources' length at 30, layers' at 34
  PsdFile named = Rgb(kPsdRaw);
  // Within the resource come four bytes of 8BIM, two of number and four of name, its length
  // included. From 34 that puts the number at 38, the name at 40 and the size at 44.
  named.resources = {{1005, Bytes(4, 0), "abc"}};  // its size at 30 + 4 + 10
  const Bytes with_resource = BuildPsd(named);
  const Bytes psb = BuildPsd(WithLayers(Rgb(kPsdRaw, 8, 2), 1));  // layers' length at 34
  const Bytes layered = BuildPsd(WithLayers(Rgb(kPsdRaw), 1));    // layer info's length at 38
  // Each patch changes one length and leaves the rest sound. Lengths near the top of their type
  // are the ones that would wrap round to a small position if simply added; the short ones, 5 and
  // 2, end a section inside a field that has to be whole.
  ExpectFaults({
      {"colour mode data of 2^32 - 1", Patched(sound, 26, {0xFF, 0xFF, 0xFF, 0xFF}),
       "the file ends inside its colour mode data"},
      {"resources of 2^32 - 1", Patched(sound, 30, {0xFF, 0xFF, 0xFF, 0xFF}),
       "the file ends inside its image resources"},
      {"a resource of 2^32 - 1", Patched(with_resource, 44, {0xFF, 0xFF, 0xFF, 0xFF}),
       "its image resource 1005 declares 4294967295 bytes, past the end of the image resources"},
      {"a resource's name past its section", Patched(with_resource, 40, {0xFF}),
       "its image resource 1005 runs past the end of the image resources"},
      {"a resource's header past its section", Patched(with_resource, 30, {0, 0, 0, 5}),
       "its image resources end inside a resource's header"},
      {"a PSB's layers of 2^64 - 1",
       Patched(psb, 34, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       "the file ends inside its layer and mask section"},
      {"layer info of 2^32 - 1", Patched(layered, 38, {0xFF, 0xFF, 0xFF, 0xFF}),
       "its layer info declares 4294967295 bytes, more than its layer and mask section holds"},
      {"a layer section too short for its layer info's length", Patched(layered, 34, {0, 0, 0, 2}),
       "its layer and mask section is 2 bytes long, too short for its layer info's length"},
  });
}

TEST(PsdReader, TheLayerSectionIsPassedUnread) {
  // 50 MB of layers that no one holds: the stream makes them as zeros.
  const std::uint64_t layers = 50u << 20;
  const PsdFile file = WithLayers(Rgb(kPsdPackBits), 7, layers);
  const PsdPieces pieces = BuildPsdPieces(file);
  // Makes sure the layers stayed a mere number here and were not written into the head or the
  // tail.
  ASSERT_EQ(pieces.filler, layers);
  PiecesStream stream(pieces);
  const Loaded loaded = Load(stream);
  ASSERT_TRUE(loaded.read) << Fault(loaded);
  EXPECT_EQ(Pixels(loaded.image), kRgbPixels);
  EXPECT_EQ(loaded.notes.psd->layer_count, std::optional<std::int32_t>(7));
  // The first bytes the dispatch looks at, then the head and the tail once.
  EXPECT_EQ(stream.BytesRead(), 57 + pieces.head.size() + pieces.tail.size());
}

}  // namespace
}  // namespace dravex::test
