// What loading a template found that the loaded picture does not show by
// itself: rows the file lacks, pixels run-length codes left unset, indices
// past the colour table, pixels that are not opaque. dravex-kit check asks
// for them; a cut does not, and then nothing of this is made or looked at.
//
// Every record is bounded by the picture's size (one bit per pixel at most),
// never by what the file claims beyond it. Rows are the template's, 0 the top
// row, as ScanLine counts them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/bmp_header.h"
#include "bitmap/pixel_kinds.h"
#include "bitmap/png_header.h"
#include "bitmap/psd_header.h"

namespace dravex {

// One bit per pixel of the picture, taken only once a pixel is marked.
class PixelMarks {
 public:
  void Reset(std::int32_t width, std::int32_t height);
  // Marks columns x0 to x1 - 1 of a row; the caller keeps them inside.
  void MarkSpan(std::int32_t x0, std::int32_t x1, std::int32_t y);
  void Mark(std::int32_t x, std::int32_t y) { MarkSpan(x, x + 1, y); }
  bool Test(std::int32_t x, std::int32_t y) const;
  bool Any() const { return !bits_.empty(); }
  // Clears every pixel that `other` (of the same size) marks.
  void Clear(const PixelMarks& other);

 private:
  std::uint64_t width_ = 0, height_ = 0;
  std::vector<std::uint64_t> bits_;
};

// Why run-length codes left pixels unset.
enum RunLengthGap : std::uint8_t {
  kGapByDelta,
  kGapByEndOfLine,
  kGapByEndOfPicture,
  kGapByEndOfData,
  kGapKinds,  // how many there are
};

// How a PNG's zlib stream of image data ended, its rows all there.
enum class PngDataEnd : std::uint8_t {
  kWhole,       // its final block and check value read and sound
  kEndMissing,  // the data stops behind the last row, before them
  kGoesOn,      // more than a little comes out past the last row: not inflated further
};

// What reading a PNG template found besides its pixels: set by the PNG
// reader (bitmap/png_reader.cpp and its parts) only. Its transparent pixels,
// its palette's entry count and its indices past the palette are in the
// common part of LoadNotes (not_opaque, colour_entries, past_table).
struct PngNotes {
  std::optional<PngHeader> header;  // once the IHDR chunk is read
  // The tRNS chunk was taken: a colour or palette entries made transparent.
  bool transparency = false;
  // The colour-space chunks the cut ignores (gAMA, cHRM, sRGB, iCCP), by
  // name, in the file's order.
  std::vector<std::string> colour_chunks;
  // Ancillary chunks read past: a wrong CRC, or a tRNS out of place, of a
  // wrong length, a second one, or one that no pixel can match, each said
  // as "tRNS (its CRC is wrong)".
  std::vector<std::string> skipped;
  // The whole image data is there and the file ends before its IEND chunk.
  bool end_missing = false;
  // How the zlib stream of the image data ended, when every row is there.
  PngDataEnd data_end = PngDataEnd::kWhole;
  // Why the picture is not read, naming the chunk or the row; empty when it
  // is read.
  std::string fault;
  // The file ends before the image data does, as a file still being
  // written would.
  bool ends_in_image_data = false;
};

// What reading a Photoshop file found besides its merged picture: set by
// the Photoshop reader (bitmap/psd_reader.cpp and its parts) only. Its
// transparent pixels and its colour table's entry count are in the common
// part of LoadNotes (not_opaque, colour_entries).
struct PsdNotes {
  std::optional<PsdHeader> header;  // once the file header is read
  // Of the merged image data, once its first two bytes are read.
  std::optional<std::uint16_t> compression;
  // The layer count as the file stores it, once its layer section is
  // read: negative when the first further channel is the merged picture's
  // transparency. None for a file with no layer section.
  std::optional<std::int32_t> layer_count;
  // The further channel was taken as the merged picture's transparency.
  bool transparency = false;
  // Why the picture is not read, and what the author can do, in words for
  // a line; empty when it is read.
  std::string fault;
};

// The zip-based formats whose archive holds a merged picture.
enum class ArchiveKind : std::uint8_t { kKrita, kOpenRaster };

// What reading a Krita or OpenRaster file found besides its merged
// picture: set by the archive reader (bitmap/archive_reader.cpp) only. The
// merged picture's own notes are the PNG part of LoadNotes.
struct ArchiveNotes {
  ArchiveKind kind = ArchiveKind::kKrita;
  // Why the archive gives no picture (its directory, its entry), in words
  // for a line; empty when the entry is read. A PNG that is not sound is
  // the PNG part's fault.
  std::string fault;
};

// What reading a BMP template found besides its pixels: set by the BMP
// reader (bitmap/bmp_reader.cpp, run_length.cpp) only, and left as made
// when the template is a PNG.
struct BmpNotes {
  // The file's headers, kept as soon as they are read, so that they are
  // here also when loading then fails (a kind dravex does not read, a
  // short colour table, an impossible size). None for an empty file and
  // for a file whose headers cannot be read.
  std::optional<BmpHeader> header;
  // Known once the picture's kind and size are.
  BmpKind kind = BmpKind::kRgb24;

  // Stored rows: where the pixel data ends, when it ends before the picture
  // does. Template rows first_row to last_row are missing; of them,
  // partial_row (when set) holds the file's pixels up to partial_column.
  struct MissingRows {
    std::int32_t first_row = 0, last_row = 0;
    std::optional<std::int32_t> partial_row;
    std::int32_t partial_column = 0;
    bool by_size_field = false;  // the header's image size, not the file's end
  };
  std::optional<MissingRows> missing;
  // The pixel data was taken up to the file's end (the header's image size
  // is 0 or asks for at least that much): data that stops early stops with
  // the file.
  bool data_to_file_end = false;
  PixelMarks missing_pixels;
  Bgr missing_colour;  // what a stored pixel of zero bytes becomes

  // Run-length pictures: pixels no code set (black), one record per reason,
  // so that a warning names only the reasons of the pixels it counts. Codes
  // running past a row's end are no record: those pixels lie outside the
  // picture.
  std::array<PixelMarks, kGapKinds> unset_by;
  bool Unset(std::int32_t x, std::int32_t y) const;

  // Channel masks the decoder used (bit-field kinds only), and the alpha
  // mask a 56-byte or longer header declares (not_opaque's pixels are those
  // whose alpha is not its full value, outside the missing rows).
  std::optional<std::array<std::uint32_t, 3>> channel_masks;
  std::uint32_t alpha_mask = 0;
};

// What loading a template found: the facts every reader records, then the
// BMP reader's and the PNG reader's own parts.
struct LoadNotes {
  // Set by the BMP reader, which every file goes to that no other reader
  // claims by its first bytes: an empty file, and the file's first bytes
  // (all of it when it is shorter), by which a file of another format is
  // named.
  bool empty_file = false;
  std::array<std::uint8_t, 16> first_bytes{};
  std::size_t first_count = 0;

  // Set by every reader once the picture's size is known.
  std::int32_t width = 0, height = 0;
  // The entries of the colour table (BMP) or of the palette (a PNG palette
  // picture's, once its PLTE chunk is read); indices at or past them come
  // out black and are marked.
  std::uint32_t colour_entries = 0;
  PixelMarks past_table;
  // Pixels that are not opaque: by a BMP's alpha mask, by a PNG's alpha
  // channel or its tRNS chunk.
  PixelMarks not_opaque;

  BmpNotes bmp;
  // A PNG file's notes, made as soon as its signature is read, also for
  // the merged picture of an archive.
  std::optional<PngNotes> png;
  // A Photoshop file's notes, made as soon as its signature is read.
  std::optional<PsdNotes> psd;
  // A Krita or OpenRaster archive's notes, made as soon as its first entry
  // is known.
  std::optional<ArchiveNotes> archive;

  // Readies the common records for a picture of this size: all a PNG
  // picture has.
  void Begin(std::int32_t picture_width, std::int32_t picture_height);
  // Those and the BMP part's, for a BMP picture of this kind; the BMP
  // reader clears the notes whole before it reads the headers.
  void BeginBmp(BmpKind picture_kind, std::int32_t picture_width, std::int32_t picture_height);
};

}  // namespace dravex
