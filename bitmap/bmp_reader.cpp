// Reading a BMP file: the shared steps (colour table, how many pixel bytes
// are taken, the stored rows) live here, once, for every kind; the headers
// are read in bmp_header.cpp.
#include "bitmap/bmp_reader.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "bitmap/bitmap.h"
#include "bitmap/bmp_format.h"
#include "bitmap/bmp_header.h"
#include "bitmap/byte_feed.h"
#include "bitmap/le_bytes.h"
#include "bitmap/load_notes.h"
#include "bitmap/packed_pixels.h"
#include "bitmap/pixel_kinds.h"
#include "bitmap/run_length.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace dravex {

namespace {

// What DecodeRows shows a recorder: the stored bytes of `count` pixels of a
// template row from column x on. A cut passes NoRecorder, which compiles to
// nothing; check passes one that records what the pixels hide.
struct NoRecorder {
  void operator()(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t) const {}
};

// Indices at or past the colour table's entries.
template <unsigned Bits>
class IndexRecorder {
 public:
  explicit IndexRecorder(LoadNotes* notes) : notes_(notes) {}
  void operator()(const std::uint8_t* in, std::int32_t row, std::int32_t x,
                  std::int32_t count) const {
    if (notes_->colour_entries >= (1u << Bits)) return;
    for (std::int32_t i = 0; i < count; ++i) {
      const unsigned index = PackedValue<Bits>(in, static_cast<std::size_t>(i));
      if (index >= notes_->colour_entries) notes_->past_table.Mark(x + i, row);
    }
  }

 private:
  LoadNotes* notes_;
};

// Pixels whose alpha bits are not all set, where the file declares alpha.
template <unsigned Bytes>
class AlphaRecorder {
 public:
  explicit AlphaRecorder(LoadNotes* notes) : notes_(notes) {}
  void operator()(const std::uint8_t* in, std::int32_t row, std::int32_t x,
                  std::int32_t count) const {
    const std::uint32_t mask = notes_->bmp.alpha_mask;
    if (mask == 0) return;
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint32_t word = LittleEndian<Bytes>(in + static_cast<std::size_t>(i) * Bytes);
      if ((word & mask) != mask) notes_->not_opaque.Mark(x + i, row);
    }
  }

 private:
  LoadNotes* notes_;
};

// Stored rows, in the file's order, through the decoder of their kind into
// the image's 24-bit rows. A row that fits the block is handed over whole; a
// wider one in parts that each start on a byte, 8 pixels being a whole number
// of bytes at every bit count.
template <class Decoder, class Recorder>
void DecodeRows(ByteFeed& feed, const BmpGeometry& geometry, unsigned bits, const Decoder& decoder,
                const Recorder& recorder, TBitmap& image) {
  const std::uint64_t pixel_bytes = (static_cast<std::uint64_t>(geometry.width) * bits + 7) / 8;
  const auto padding = static_cast<std::size_t>(geometry.stride - pixel_bytes);  // 0 to 3
  const std::uint64_t part_pixels = ByteFeed::kBlockBytes * 8 / bits / 8 * 8;
  for (std::int32_t stored = 0; stored < geometry.height; ++stored) {
    const std::int32_t row = geometry.bottom_up ? geometry.height - 1 - stored : stored;
    std::uint8_t* out = image.ScanLine(row);
    for (std::int32_t x = 0; x < geometry.width;) {
      const auto count = static_cast<std::int32_t>(
          std::min<std::uint64_t>(part_pixels, static_cast<std::uint64_t>(geometry.width - x)));
      const std::uint64_t bytes = (static_cast<std::uint64_t>(count) * bits + 7) / 8;
      const std::uint8_t* stored_pixels = feed.Next(static_cast<std::size_t>(bytes));
      decoder.Decode(stored_pixels, out + static_cast<std::size_t>(x) * 3, count);
      if constexpr (!std::is_same_v<Recorder, NoRecorder>) recorder(stored_pixels, row, x, count);
      x += count;
    }
    const std::uint8_t* pad = feed.Next(padding);
    // A 24-bit row is the image's row as the file holds it, padding included.
    if constexpr (std::is_same_v<Decoder, Copy24Decoder>) {
      std::copy(pad, pad + padding, out + pixel_bytes);
    }
  }
}

// Where the stored bytes ran out, as template rows, and the colour that
// the decoder makes of the zero bytes in their place.
template <class Decoder>
void NoteMissingRows(std::uint64_t supplied, const BmpGeometry& geometry, unsigned bits,
                     const Decoder& decoder, bool by_size_field, LoadNotes& notes) {
  if (supplied >= geometry.pixel_bytes) return;
  std::uint64_t stored = supplied / geometry.stride;
  // The first pixel not all of whose bits are there.
  std::uint64_t column = supplied % geometry.stride * 8 / bits;
  if (column >= static_cast<std::uint64_t>(geometry.width)) ++stored, column = 0;
  if (stored >= static_cast<std::uint64_t>(geometry.height)) return;
  const auto first = static_cast<std::int32_t>(stored);
  const auto last = geometry.height - 1;
  const auto to_row = [&](std::int32_t s) { return geometry.bottom_up ? last - s : s; };
  BmpNotes::MissingRows missing;
  missing.first_row = std::min(to_row(first), to_row(last));
  missing.last_row = std::max(to_row(first), to_row(last));
  missing.by_size_field = by_size_field;
  if (column > 0) {
    missing.partial_row = to_row(first);
    missing.partial_column = static_cast<std::int32_t>(column);
  }
  for (std::int32_t s = first; s <= last; ++s) {
    notes.bmp.missing_pixels.MarkSpan(s == first ? static_cast<std::int32_t>(column) : 0,
                                      geometry.width, to_row(s));
  }
  notes.bmp.missing = missing;
  const std::uint8_t zeros[4] = {};
  std::uint8_t colour[3] = {};
  decoder.Decode(zeros, colour, 1);
  notes.bmp.missing_colour = {colour[0], colour[1], colour[2]};
  // Alpha of bytes the file does not have is no alpha the author painted.
  notes.not_opaque.Clear(notes.bmp.missing_pixels);
}

// The table is read in one piece and must be there whole, however many
// entries the header declares; at most 256 of them are kept and the rest
// are read past. The pixel data starts behind the last entry.
ColourTable ReadColourTable(TStream& in, const BmpHeader& header) {
  ColourTable colours{};
  const std::uint64_t entry_size = header.core() ? kCoreColourEntrySize : kColourEntrySize;
  const std::uint64_t entries = ColourTableEntries(header);
  if (in.Remaining() / entry_size < entries) Raise<EReadError>(kStreamReadError);
  const std::uint64_t kept = std::min<std::uint64_t>(entries, kMaxColourEntries);
  std::uint8_t table[kMaxColourEntries * kColourEntrySize];
  in.ReadBuffer(table, static_cast<std::size_t>(kept * entry_size));
  for (std::size_t i = 0; i < kept; ++i) {
    const std::uint8_t* entry = table + i * entry_size;
    colours[i] = {entry[0], entry[1], entry[2]};
  }
  in.Skip((entries - kept) * entry_size);
  return colours;
}

}  // namespace

// Loading runs the reading steps in the order of the format: headers, mask
// block, colour table; then the image is made from the header, black, and
// the picture's kind decides, once, how its bytes fill it. With notes, the
// same decoders run and a recorder beside them records what the picture hides.
TBitmap LoadBmp(TStream& in, std::uint64_t max_pixel_bytes, LoadNotes* notes) {
  TBitmap image;
  if (notes != nullptr) *notes = LoadNotes();
  // An empty file is an empty image, not an error.
  if (in.Size() == 0) {
    if (notes != nullptr) notes->empty_file = true;
    return image;
  }

  if (notes != nullptr) {
    notes->first_count = in.Read(notes->first_bytes.data(), notes->first_bytes.size());
    in.Rewind();
  }
  const BmpHeader header = ReadBmpHeader(in);
  if (notes != nullptr) notes->bmp.header = header;
  const ColourTable colours = ReadColourTable(in, header);
  const std::optional<BmpKind> kind = PixelKindOf(header);
  if (!kind) Raise<EInvalidGraphic>(kInvalidBitmap);
  const std::optional<BmpGeometry> geometry = GeometryOf(header, *kind, max_pixel_bytes);
  if (!geometry) Raise<EInvalidGraphic>(kInvalidBitmap);

  image.MakeBlack(geometry->width, geometry->height);
  // The pixel-data rule: biSizeImage bytes, or the whole picture when it is
  // 0; never more than the file has left.
  std::uint64_t take = header.size_image != 0 ? header.size_image : geometry->pixel_bytes;
  const bool by_size_field = take < std::min(geometry->pixel_bytes, in.Remaining());
  const bool to_file_end = take >= in.Remaining();
  take = std::min(take, in.Remaining());
  if (notes != nullptr) {
    notes->BeginBmp(*kind, geometry->width, geometry->height);
    notes->bmp.data_to_file_end = to_file_end;
    notes->colour_entries = ColourTableEntries(header);
    if (HasBitFields(*kind)) {
      notes->bmp.channel_masks = header.masks;
      notes->bmp.alpha_mask = header.alpha_mask & PixelWordBits(*kind);
    }
  }

  // Stored rows: at most the picture's own bytes are taken.
  const auto rows = [&](const auto& decoder, const auto& recorder) {
    ByteFeed feed(in, std::min(take, geometry->pixel_bytes));
    if (notes == nullptr) {
      DecodeRows(feed, *geometry, header.bit_count, decoder, NoRecorder(), image);
      return;
    }
    DecodeRows(feed, *geometry, header.bit_count, decoder, recorder, image);
    NoteMissingRows(feed.Supplied(), *geometry, header.bit_count, decoder, by_size_field, *notes);
  };
  switch (*kind) {
    case BmpKind::kRgb24: rows(Copy24Decoder(), NoRecorder()); break;
    case BmpKind::kIndexed1: rows(IndexedDecoder<1>(colours), IndexRecorder<1>(notes)); break;
    case BmpKind::kIndexed4: rows(IndexedDecoder<4>(colours), IndexRecorder<4>(notes)); break;
    case BmpKind::kIndexed8: rows(IndexedDecoder<8>(colours), IndexRecorder<8>(notes)); break;
    case BmpKind::kPlain16: rows(Masked16Decoder(kPlain16Masks), NoRecorder()); break;
    case BmpKind::kBitFields16: rows(Masked16Decoder(header.masks), AlphaRecorder<2>(notes)); break;
    case BmpKind::kPlain32: rows(Masked32Decoder(kPlain32Masks), NoRecorder()); break;
    case BmpKind::kBitFields32: rows(Masked32Decoder(header.masks), AlphaRecorder<4>(notes)); break;
    case BmpKind::kRle8:
    case BmpKind::kRle4: ExpandRunLength(in, take, *kind, colours, image, notes); break;
  }
  return image;
}

}  // namespace dravex
