// Reading a PNG file: the chunks in their order, each checked by its CRC;
// the image data inflated straight into one stored row at a time, which is
// un-filtered against the row before it and decoded into the picture's
// 24-bit row; the interlace passes as data, so that an interlaced picture
// takes the same steps pass by pass.
#include "bitmap/png_reader.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/load_notes.h"
#include "bitmap/pixel_kinds.h"
#include "bitmap/png_header.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace dravex {

namespace {

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

std::string ChunkName(std::uint32_t type) {
  std::string name(4, ' ');
  for (int i = 0; i < 4; ++i)
    name[static_cast<std::size_t>(i)] = static_cast<char>(type >> (24 - 8 * i));
  return name;
}

// A chunk type is four ASCII letters; anything else is no chunk at all.
bool IsChunkName(std::uint32_t type) {
  for (int shift = 0; shift < 32; shift += 8) {
    const auto c = static_cast<std::uint8_t>(type >> shift);
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// Where the reader is, for the words of a fault.
std::string ChunkAt(std::uint32_t type, std::uint64_t offset) {
  return "its " + ChunkName(type) + " chunk at byte " + std::to_string(offset);
}

// The picture is not read: the notes say why, and dravex's report is the
// one of every file it cannot read.
[[noreturn]] void Refuse(LoadNotes* notes, const std::string& why) {
  if (notes != nullptr) notes->png->fault = why;
  Raise<EInvalidGraphic>(kInvalidBitmap);
}

// The chunks one after another: length and type, the data in pieces with
// the CRC taken over them, then the CRC stored behind them.
class ChunkReader {
 public:
  explicit ChunkReader(TStream& in) : in_(in) {}

  enum class Start { kChunk, kFileEnd, kCutShort };

  // Reads the next chunk's length and type. kCutShort when the file ends in
  // them, or before the chunk's data and CRC end; the data the file has is
  // then still there to be read.
  Start Next() {
    offset_ = in_.Position();
    if (in_.Remaining() == 0) return Start::kFileEnd;
    if (in_.Remaining() < 8) {
      type_ = 0;
      return Start::kCutShort;
    }
    std::uint8_t frame[8];
    in_.ReadBuffer(frame, sizeof frame);
    length_ = BigEndian32(frame);
    type_ = BigEndian32(frame + 4);
    crc_ = crc32(0, frame + 4, 4);
    left_ = std::min<std::uint64_t>(length_, in_.Remaining());
    return in_.Remaining() >= std::uint64_t{length_} + 4 ? Start::kChunk : Start::kCutShort;
  }

  std::uint32_t Type() const { return type_; }
  std::uint32_t Length() const { return length_; }
  std::uint64_t Offset() const { return offset_; }
  // Data bytes the file still has of this chunk.
  std::uint64_t Left() const { return left_; }

  // The next `count` bytes of the data (at most Left()).
  void Data(std::uint8_t* out, std::size_t count) {
    in_.ReadBuffer(out, count);
    crc_ = crc32(crc_, out, static_cast<uInt>(count));
    left_ -= count;
  }

  // Reads what is left of the data, for its CRC only.
  void SkipData() {
    std::uint8_t block[4096];
    while (left_ > 0)
      Data(block, static_cast<std::size_t>(std::min<std::uint64_t>(left_, sizeof block)));
  }

  // Reads the stored CRC behind the whole data.
  bool CrcMatches() {
    std::uint8_t stored[4];
    in_.ReadBuffer(stored, sizeof stored);
    return BigEndian32(stored) == crc_;
  }

 private:
  TStream& in_;
  std::uint64_t offset_ = 0;
  std::uint32_t length_ = 0, type_ = 0;
  std::uint64_t left_ = 0;
  uLong crc_ = 0;
};

// Pixel `i` of a stored row of samples of `Bits` bits (1, 2, 4 or 8): the
// leftmost pixel lies in the most significant bits of its byte.
template <unsigned Bits>
unsigned PackedSample(const std::uint8_t* row, std::size_t i) {
  constexpr unsigned kPerByte = 8 / Bits;
  const unsigned shift = (kPerByte - 1 - static_cast<unsigned>(i % kPerByte)) * Bits;
  return (row[i / kPerByte] >> shift) & ((1u << Bits) - 1);
}

// Every decoder turns `count` stored pixels, starting at the first bit of
// `in`, into blue, green, red triples at `out`, and writes nothing past them.

// Greyscale of up to 8 bits and palette indices: one look-up a pixel, in a
// table of 256 entries, black where no grey or palette entry is.
template <unsigned Bits>
class TableDecoder {
 public:
  static constexpr unsigned kBits = Bits;
  explicit TableDecoder(const std::array<Bgr, kMaxPaletteEntries>& table) : table_(table) {}
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i, out += 3) {
      const Bgr& c = table_[PackedSample<Bits>(in, i)];
      out[0] = c.b, out[1] = c.g, out[2] = c.r;
    }
  }

 private:
  std::array<Bgr, kMaxPaletteEntries> table_;
};

// Samples of `Step` bytes (1, or 2 with the high byte first); a pixel of
// `Channels` samples. Grey with or without alpha, and colour with or
// without alpha: a 16-bit sample counts by its high byte, alpha not at all.
template <unsigned Step, unsigned Channels>
class GreyDecoder {
 public:
  static constexpr unsigned kBits = 8 * Step * Channels;
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i, in += Step * Channels, out += 3) {
      out[0] = out[1] = out[2] = in[0];
    }
  }
};

template <unsigned Step, unsigned Channels>
class ColourDecoder {
 public:
  static constexpr unsigned kBits = 8 * Step * Channels;
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i, in += Step * Channels, out += 3) {
      out[0] = in[2 * Step], out[1] = in[Step], out[2] = in[0];
    }
  }
};

constexpr const char* kSampleNames[3] = {"red", "green", "blue"};

// What the picture hides, for check: transparent pixels, by the alpha
// channel or the tRNS chunk, and palette indices past the palette.
struct Transparency {
  bool key_set = false;  // grey or colour: the one sample value made transparent
  std::array<std::uint32_t, 3> key{};
  std::array<std::uint8_t, kMaxPaletteEntries> alpha{};  // palette: by entry
  std::uint32_t alpha_entries = 0;
};

class PixelWatch {
 public:
  PixelWatch(const PngHeader& header, const Transparency& transparency, LoadNotes& notes)
      : bits_(header.bit_depth),
        channels_(ChannelsOf(header.colour_type)),
        colour_type_(header.colour_type),
        transparency_(transparency),
        notes_(notes) {}

  void Row(const std::uint8_t* pixels, std::int32_t y, const PngPass& pass,
           std::size_t count) const {
    const std::uint32_t full = (1u << bits_) - 1;
    for (std::size_t i = 0; i < count; ++i) {
      const auto x = static_cast<std::int32_t>(pass.x0 + i * pass.dx);
      if (colour_type_ == kPngPalette) {
        const std::uint32_t index = Sample(pixels, i, 0);
        if (index >= notes_.png->palette_entries) {
          notes_.past_table.Mark(x, y);
        } else if (index < transparency_.alpha_entries && transparency_.alpha[index] != 0xFF) {
          notes_.not_opaque.Mark(x, y);
        }
      } else if (colour_type_ == kPngGreyAlpha || colour_type_ == kPngRgba) {
        if (Sample(pixels, i, channels_ - 1) != full) notes_.not_opaque.Mark(x, y);
      } else if (transparency_.key_set) {
        bool keyed = true;
        for (unsigned c = 0; c < channels_ && keyed; ++c) {
          keyed = Sample(pixels, i, c) == transparency_.key[c];
        }
        if (keyed) notes_.not_opaque.Mark(x, y);
      }
    }
  }

 private:
  // Sample c of pixel i at its full depth.
  std::uint32_t Sample(const std::uint8_t* row, std::size_t i, unsigned c) const {
    const std::size_t bit = (i * channels_ + c) * bits_;
    const std::uint8_t* p = row + bit / 8;
    if (bits_ == 16) return (std::uint32_t{p[0]} << 8) | p[1];
    if (bits_ == 8) return p[0];
    return (p[0] >> (8 - bits_ - bit % 8)) & ((1u << bits_) - 1);
  }

  unsigned bits_, channels_;
  std::uint8_t colour_type_;
  const Transparency& transparency_;
  LoadNotes& notes_;
};

// Hands each un-filtered stored row to the picture: a row of the straight
// pass is decoded in place, a row of an interlace pass in short runs that
// are then spread to its columns.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void Row(const std::uint8_t* pixels, std::int32_t y, const PngPass& pass,
                   std::size_t count) = 0;
  // A sink that undoes the filter itself, straight into the picture, is
  // handed the filtered rows instead (Filtered), and no row before them
  // is kept for it.
  virtual bool TakesFiltered() const { return false; }
  virtual void Filtered(std::uint8_t, const std::uint8_t*, std::int32_t, std::size_t) {}
};

template <class Decoder>
class DecodedRows final : public RowSink {
 public:
  DecodedRows(TBitmap& image, const Decoder& decoder, const PixelWatch* watch)
      : image_(image), decoder_(decoder), watch_(watch) {}

  void Row(const std::uint8_t* pixels, std::int32_t y, const PngPass& pass,
           std::size_t count) override {
    std::uint8_t* out = image_.ScanLine(y);
    if (pass.dx == 1) {
      decoder_.Decode(pixels, out, count);
    } else {
      // 64 pixels are a whole number of bytes at every bit depth.
      constexpr std::size_t kRun = 64;
      std::uint8_t run[kRun * 3];
      for (std::size_t at = 0; at < count; at += kRun) {
        const std::size_t n = std::min(kRun, count - at);
        decoder_.Decode(pixels + at * Decoder::kBits / 8, run, n);
        for (std::size_t i = 0; i < n; ++i) {
          std::memcpy(out + (pass.x0 + (at + i) * pass.dx) * 3, run + i * 3, 3);
        }
      }
    }
    if (watch_ != nullptr) watch_->Row(pixels, y, pass, count);
  }

 private:
  TBitmap& image_;
  Decoder decoder_;
  const PixelWatch* watch_;
};

// Each filter undone in place, given the row before it in its pass (all
// zero for a pass's first row). `Unit` is the bytes of a pixel, at least 1:
// a constant, so that the byte before a pixel's is one fixed step back.
using Unfilter = void (*)(std::uint8_t* row, const std::uint8_t* prior, std::size_t n);

void UnfilterNone(std::uint8_t*, const std::uint8_t*, std::size_t) {}

template <std::size_t Unit>
void UnfilterSub(std::uint8_t* row, const std::uint8_t*, std::size_t n) {
  for (std::size_t i = Unit; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - Unit]);
}

void UnfilterUp(std::uint8_t* row, const std::uint8_t* prior, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
}

template <std::size_t Unit>
void UnfilterAverage(std::uint8_t* row, const std::uint8_t* prior, std::size_t n) {
  for (std::size_t i = 0; i < std::min(Unit, n); ++i) {
    row[i] = static_cast<std::uint8_t>(row[i] + prior[i] / 2);
  }
  for (std::size_t i = Unit; i < n; ++i) {
    row[i] = static_cast<std::uint8_t>(row[i] + (row[i - Unit] + prior[i]) / 2);
  }
}

template <std::size_t Unit>
void UnfilterPaeth(std::uint8_t* row, const std::uint8_t* prior, std::size_t n) {
  for (std::size_t i = 0; i < std::min(Unit, n); ++i) {
    row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
  }
  for (std::size_t i = Unit; i < n; ++i) {
    row[i] = static_cast<std::uint8_t>(row[i] +
                                       PaethPredictor(row[i - Unit], prior[i], prior[i - Unit]));
  }
}

// The five filters by their type byte, for a pixel of `Unit` bytes.
using Unfilters = std::array<Unfilter, kFilterPaeth + 1>;
template <std::size_t Unit>
constexpr Unfilters kUnfilters = {UnfilterNone, UnfilterSub<Unit>, UnfilterUp,
                                  UnfilterAverage<Unit>, UnfilterPaeth<Unit>};

// The filters for the picture's pixel size, decided once: 1 byte (8 bits or
// fewer), 2, 3, 4, 6 or 8.
const Unfilters& UnfiltersFor(unsigned pixel_bits) {
  switch (pixel_bits) {
    case 16: return kUnfilters<2>;
    case 24: return kUnfilters<3>;
    case 32: return kUnfilters<4>;
    case 48: return kUnfilters<6>;
    case 64: return kUnfilters<8>;
    default: return kUnfilters<1>;
  }
}

// One pass's size: its pixels across and its rows, 0 when the picture is
// too small to have any in it.
struct PassSize {
  std::uint32_t width = 0, height = 0;
};

PassSize SizeOf(const PngPass& pass, const PngHeader& header) {
  PassSize size;
  if (header.width > pass.x0) size.width = (header.width - pass.x0 + pass.dx - 1) / pass.dx;
  if (header.height > pass.y0) size.height = (header.height - pass.y0 + pass.dy - 1) / pass.dy;
  if (size.width == 0 || size.height == 0) return {};
  return size;
}

// Bytes of one stored row of `width` pixels, its filter byte included.
std::uint64_t StoredRowBytes(std::uint64_t width, unsigned pixel_bits) {
  return 1 + (width * pixel_bits + 7) / 8;
}

// The stored rows in the order the image data holds them, pass by pass,
// filled by inflate in place. Two rows are kept: the one being filled and
// the one before it, against which it is un-filtered.
class StoredRows {
 public:
  StoredRows(const PngHeader& header, std::span<const PngPass> passes, RowSink& sink,
             LoadNotes* notes)
      : header_(header),
        passes_(passes),
        sink_(sink),
        notes_(notes),
        pixel_bits_(PixelBits(header)),
        unfilters_(UnfiltersFor(pixel_bits_)) {
    // Fresh zero pages, not touched before the data fills them: a header
    // alone takes no memory.
    const auto widest = static_cast<std::size_t>(StoredRowBytes(header.width, pixel_bits_));
    row_ = PixelBuffer(widest);
    // A sink that undoes the filters itself keeps the row above in the
    // picture.
    if (!sink.TakesFiltered()) prior_ = PixelBuffer(widest);
    pass_ = static_cast<std::size_t>(-1);
    NextPass();
  }

  bool Done() const { return pass_ >= passes_.size(); }

  // Where inflate writes next, and how much room the row has left.
  std::uint8_t* Space() { return row_.data() + filled_; }
  std::size_t Room() const { return row_bytes_ - filled_; }

  // Takes `count` more bytes of the row being filled; a full row goes to
  // the picture.
  void Took(std::size_t count) {
    filled_ += count;
    if (filled_ < row_bytes_) return;
    const std::uint8_t filter = row_.data()[0];
    if (filter > kFilterPaeth) {
      Refuse(notes_, "its image data's " + Where() + " has filter type " + std::to_string(filter) +
                         ", which PNG does not have");
    }
    const PngPass& pass = passes_[pass_];
    const auto y = static_cast<std::int32_t>(pass.y0 + row_in_pass_ * pass.dy);
    if (sink_.TakesFiltered()) {
      sink_.Filtered(filter, row_.data() + 1, y, size_.width);
    } else {
      unfilters_[filter](row_.data() + 1, prior_.data() + 1, row_bytes_ - 1);
      sink_.Row(row_.data() + 1, y, pass, size_.width);
      std::swap(row_, prior_);
    }
    filled_ = 0;
    taken_any_ = true;
    if (++row_in_pass_ == size_.height) NextPass();
  }

  // The stored row being filled, in words: "row 12 of 40", "row 3 of 40
  // in interlace pass 5 of 7"; rows of the picture, 0 the top row.
  std::string Where() const {
    if (Done()) return "the end, after its last row";
    const PngPass& pass = passes_[pass_];
    std::string where = "row " + std::to_string(pass.y0 + row_in_pass_ * pass.dy) + " of " +
                        std::to_string(header_.height);
    if (passes_.size() > 1) {
      where += " in interlace pass " + std::to_string(pass_ + 1) + " of " +
               std::to_string(passes_.size());
    }
    return where;
  }

 private:
  void NextPass() {
    for (++pass_; pass_ < passes_.size(); ++pass_) {
      size_ = SizeOf(passes_[pass_], header_);
      if (size_.height == 0) continue;  // a small picture's empty pass
      row_bytes_ = static_cast<std::size_t>(StoredRowBytes(size_.width, pixel_bits_));
      row_in_pass_ = 0;
      // The row before a pass's first is all zero: the fresh storage is
      // already, and is left untouched until data comes.
      if (prior_.size() > 0 && taken_any_) std::memset(prior_.data(), 0, row_bytes_);
      return;
    }
  }

  const PngHeader& header_;
  std::span<const PngPass> passes_;
  RowSink& sink_;
  LoadNotes* notes_;
  unsigned pixel_bits_;
  const Unfilters& unfilters_;
  PixelBuffer row_, prior_;
  bool taken_any_ = false;
  std::size_t pass_ = 0;
  PassSize size_;
  std::size_t row_bytes_ = 0, filled_ = 0;
  std::uint32_t row_in_pass_ = 0;
};

// zlib's inflate, fed the IDAT chunks' data as it is read and writing into
// the stored rows; once they are full, what still comes out is checked and
// dropped, up to kPastRowsBytes: a stream that goes on past them is not
// inflated further, as its rows are all there is to take.
class ImageData {
 public:
  ImageData(StoredRows& rows, LoadNotes* notes) : rows_(rows), notes_(notes) {
    if (inflateInit(&stream_) != Z_OK) Raise<EOutOfResources>(kOutOfSystemResources);
  }
  ~ImageData() { inflateEnd(&stream_); }
  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;

  // How the zlib stream ended, once every chunk is read.
  PngDataEnd End() const {
    if (ended_) return PngDataEnd::kWhole;
    return past_rows_ == kPastRowsBytes ? PngDataEnd::kGoesOn : PngDataEnd::kEndMissing;
  }

  void Feed(const std::uint8_t* data, std::size_t count) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(count);
    while (stream_.avail_in > 0 && !ended_ && past_rows_ < kPastRowsBytes) {
      const bool past = rows_.Done();
      std::uint8_t* out = past ? spill_ : rows_.Space();
      const std::size_t room = std::min<std::size_t>(
          past ? std::min<std::uint64_t>(sizeof spill_, kPastRowsBytes - past_rows_) : rows_.Room(),
          UINT_MAX);
      stream_.next_out = out;
      stream_.avail_out = static_cast<uInt>(room);
      const int result = inflate(&stream_, Z_NO_FLUSH);
      // What came out is taken first, so that a fault in the check value
      // behind the last row names the end, not that row.
      const std::size_t made = room - stream_.avail_out;
      if (past) {
        past_rows_ += made;
      } else {
        rows_.Took(made);
      }
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
        if (result == Z_MEM_ERROR) Raise<EOutOfResources>(kOutOfSystemResources);
        Refuse(notes_, "its image data does not inflate at " + rows_.Where() + ": zlib says " +
                           (stream_.msg != nullptr ? stream_.msg : "the data is damaged"));
      }
      if (result == Z_STREAM_END) ended_ = true;
      if (result == Z_BUF_ERROR) break;  // no progress can be made
    }
  }

 private:
  // Output inflated past the last row to find the stream's end; a stream
  // that has not ended by then goes on.
  static constexpr std::uint64_t kPastRowsBytes = std::uint64_t{1} << 20;

  StoredRows& rows_;
  LoadNotes* notes_;
  z_stream stream_{};
  bool ended_ = false;
  std::uint64_t past_rows_ = 0;
  std::uint8_t spill_[4096] = {};
};

// 8-bit RGB not interlaced, the kind nearly every paint program saves:
// each filter works on one channel at a time (a byte's left neighbour is
// the same channel a pixel earlier), so red and blue trade places in the
// same pass that undoes it, with the picture's row above, already blue,
// green, red, as the row above. No stored row is kept but the one inflate
// fills.
class StraightRgbRows final : public RowSink {
 public:
  explicit StraightRgbRows(TBitmap& image)
      : image_(image), zeros_(static_cast<std::size_t>(image.Width()) * 3, 0) {}

  void Row(const std::uint8_t*, std::int32_t, const PngPass&, std::size_t) override {}
  bool TakesFiltered() const override { return true; }

  void Filtered(std::uint8_t filter, const std::uint8_t* from, std::int32_t y,
                std::size_t count) override {
    std::uint8_t* to = image_.ScanLine(y);
    const std::uint8_t* above = y > 0 ? image_.ScanLine(y - 1) : zeros_.data();
    switch (filter) {
      case kFilterNone: Undo(from, above, to, count, [](int, int, int) { return 0; }); break;
      case kFilterSub: Undo(from, above, to, count, [](int a, int, int) { return a; }); break;
      case kFilterUp: Undo(from, above, to, count, [](int, int b, int) { return b; }); break;
      case kFilterAverage:
        Undo(from, above, to, count, [](int a, int b, int) { return (a + b) >> 1; });
        break;
      case kFilterPaeth: Undo(from, above, to, count, PaethPredictor); break;
    }
  }

 private:
  template <class Predict>
  static void Undo(const std::uint8_t* from, const std::uint8_t* above, std::uint8_t* to,
                   std::size_t count, Predict predict) {
    for (int c = 0; c < 3; ++c) {
      to[c] = static_cast<std::uint8_t>(from[2 - c] + predict(0, above[c], 0));
    }
    for (std::size_t i = 3; i < count * 3; i += 3) {
      for (std::size_t c = 0; c < 3; ++c) {
        to[i + c] = static_cast<std::uint8_t>(
            from[i + 2 - c] + predict(to[i - 3 + c], above[i + c], above[i - 3 + c]));
      }
    }
  }

  TBitmap& image_;
  std::vector<std::uint8_t> zeros_;  // the row above the first
};

// The colour of every grey value of bit depths up to 8: the value's bits
// repeated to fill a byte.
std::array<Bgr, kMaxPaletteEntries> GreyTable(unsigned bits) {
  std::array<Bgr, kMaxPaletteEntries> table{};
  const unsigned top = (1u << bits) - 1;
  for (unsigned v = 0; v <= top; ++v) {
    const auto grey = static_cast<std::uint8_t>(v * 255 / top);
    table[v] = {grey, grey, grey};
  }
  return table;
}

// The sink for the picture's kind, decided once.
std::unique_ptr<RowSink> SinkFor(PngKind kind, bool straight, TBitmap& image,
                                 const std::array<Bgr, kMaxPaletteEntries>& palette,
                                 const PixelWatch* watch) {
  const auto make = [&](const auto& decoder) -> std::unique_ptr<RowSink> {
    return std::make_unique<DecodedRows<std::decay_t<decltype(decoder)>>>(image, decoder, watch);
  };
  if (kind == PngKind::kRgb8 && straight && watch == nullptr) {
    return std::make_unique<StraightRgbRows>(image);
  }
  switch (kind) {
    case PngKind::kGrey1: return make(TableDecoder<1>(GreyTable(1)));
    case PngKind::kGrey2: return make(TableDecoder<2>(GreyTable(2)));
    case PngKind::kGrey4: return make(TableDecoder<4>(GreyTable(4)));
    case PngKind::kGrey8: return make(GreyDecoder<1, 1>());
    case PngKind::kGrey16: return make(GreyDecoder<2, 1>());
    case PngKind::kGreyAlpha8: return make(GreyDecoder<1, 2>());
    case PngKind::kGreyAlpha16: return make(GreyDecoder<2, 2>());
    case PngKind::kRgb8: return make(ColourDecoder<1, 3>());
    case PngKind::kRgb16: return make(ColourDecoder<2, 3>());
    case PngKind::kRgba8: return make(ColourDecoder<1, 4>());
    case PngKind::kRgba16: return make(ColourDecoder<2, 4>());
    case PngKind::kPalette1: return make(TableDecoder<1>(palette));
    case PngKind::kPalette2: return make(TableDecoder<2>(palette));
    case PngKind::kPalette4: return make(TableDecoder<4>(palette));
    case PngKind::kPalette8: return make(TableDecoder<8>(palette));
  }
  return nullptr;
}

PngHeader ParseHeader(const std::uint8_t* data) {
  PngHeader header;
  header.width = BigEndian32(data);
  header.height = BigEndian32(data + 4);
  header.bit_depth = data[8];
  header.colour_type = data[9];
  header.compression = data[10];
  header.filter = data[11];
  header.interlace = data[12];
  return header;
}

// What the two stored rows may take besides the picture: a template's row
// needs kilobytes; this holds an RGBA row of 16 bits a sample 2,097,151
// pixels wide, and keeps a header that declares more from costing more.
constexpr std::uint64_t kMaxStoredRowsBytes = std::uint64_t{32} << 20;

// The header's fields as the format allows them, and sizes that the cut
// can hold: the 24-bit picture within the cap, and two stored rows within
// their own cap (and the picture's, when it is smaller).
void CheckHeader(const PngHeader& header, std::uint64_t max_pixel_bytes, LoadNotes* notes) {
  if (!KindOf(header)) {
    Refuse(notes, "its IHDR chunk declares colour type " + std::to_string(header.colour_type) +
                      " at bit depth " + std::to_string(header.bit_depth) +
                      ", which PNG does not have");
  }
  if (header.compression != 0 || header.filter != 0 || header.interlace > 1) {
    Refuse(notes, "its IHDR chunk declares compression " + std::to_string(header.compression) +
                      ", filter method " + std::to_string(header.filter) + " and interlace " +
                      std::to_string(header.interlace) + ", which PNG does not have");
  }
  const std::string size =
      std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels";
  if (header.width == 0 || header.height == 0 || header.width > kMaxChunkLength ||
      header.height > kMaxChunkLength) {
    Refuse(notes, "its IHDR chunk declares " + size + ", which PNG does not have");
  }
  // Each factor is below 2^34 and 2^31: no wrap in 64 bits.
  const std::uint64_t pixel_bytes = RowStride(header.width, 24) * header.height;
  const std::uint64_t two_rows = 2 * StoredRowBytes(header.width, PixelBits(header));
  if (pixel_bytes > max_pixel_bytes || two_rows > std::min(kMaxStoredRowsBytes, max_pixel_bytes)) {
    Refuse(notes, "its IHDR chunk declares " + size + ", more than dravex can hold");
  }
}

}  // namespace

bool BeginsAsPng(const std::uint8_t* bytes, std::size_t count) {
  return count >= sizeof kPngSignature &&
         std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
}

TBitmap LoadPng(TStream& in, std::uint64_t max_pixel_bytes, LoadNotes* notes) {
  if (notes != nullptr) notes->png.emplace();
  std::uint8_t signature[sizeof kPngSignature];
  in.ReadBuffer(signature, sizeof signature);

  ChunkReader chunks(in);
  TBitmap image;
  PngHeader header;
  std::optional<PngKind> kind;
  std::array<Bgr, kMaxPaletteEntries> palette{};
  std::uint32_t palette_entries = 0;
  bool have_palette = false;
  bool have_trns = false;  // the first sound tRNS in place counts, taken or read past
  Transparency transparency;
  std::optional<PixelWatch> watch;
  std::unique_ptr<RowSink> sink;
  std::unique_ptr<StoredRows> rows;
  std::unique_ptr<ImageData> data;
  enum class Phase { kBeforeData, kInData, kAfterData } phase = Phase::kBeforeData;
  bool ended = false;  // IEND read
  bool cut_short = false;

  const auto skip = [&](const std::string& why) {
    if (notes != nullptr)
      notes->png->skipped.push_back(ChunkName(chunks.Type()) + " (" + why + ")");
  };
  const auto bad_crc = [&] {
    Refuse(notes, ChunkAt(chunks.Type(), chunks.Offset()) + " has a wrong CRC");
  };

  while (!ended) {
    const ChunkReader::Start start = chunks.Next();
    if (start == ChunkReader::Start::kFileEnd) break;
    const std::uint32_t type = chunks.Type();
    if (start == ChunkReader::Start::kCutShort && type == 0) {
      cut_short = true;
      break;
    }
    if (!IsChunkName(type)) {
      Refuse(notes, "the chunk at byte " + std::to_string(chunks.Offset()) +
                        " has no name of four letters: the file is damaged");
    }
    if (chunks.Length() > kMaxChunkLength) {
      Refuse(notes, ChunkAt(type, chunks.Offset()) + " declares " +
                        std::to_string(chunks.Length()) + " bytes, more than PNG allows");
    }
    const bool whole = start == ChunkReader::Start::kChunk;
    if (!kind && type != kChunkIhdr) {
      Refuse(notes,
             ChunkAt(type, chunks.Offset()) + " comes before the IHDR chunk, which must be first");
    }
    if (type == kChunkIdat && phase == Phase::kAfterData) {
      Refuse(notes, ChunkAt(type, chunks.Offset()) +
                        " comes after other chunks that follow the image data; its IDAT chunks "
                        "must follow one another");
    }
    if (phase == Phase::kInData && type != kChunkIdat) phase = Phase::kAfterData;
    // An IDAT cut short still gives its rows, so that the fault names the
    // first row missing; any other chunk cut short ends the reading.
    if (!whole && type != kChunkIdat) {
      cut_short = true;
      break;
    }

    if (type == kChunkIhdr) {
      if (kind) Refuse(notes, ChunkAt(type, chunks.Offset()) + " is a second IHDR chunk");
      if (chunks.Length() != kIhdrLength) {
        Refuse(notes,
               "its IHDR chunk is " + std::to_string(chunks.Length()) + " bytes long, not 13");
      }
      std::uint8_t fields[kIhdrLength];
      chunks.Data(fields, sizeof fields);
      if (!chunks.CrcMatches()) bad_crc();
      header = ParseHeader(fields);
      if (notes != nullptr) notes->png->header = header;
      CheckHeader(header, max_pixel_bytes, notes);
      kind = KindOf(header);
    } else if (type == kChunkPlte) {
      if (phase != Phase::kBeforeData) {
        Refuse(notes,
               ChunkAt(type, chunks.Offset()) + " comes after the image data, not before it");
      }
      if (have_palette) Refuse(notes, ChunkAt(type, chunks.Offset()) + " is a second PLTE chunk");
      if (header.colour_type == kPngGrey || header.colour_type == kPngGreyAlpha) {
        Refuse(notes, ChunkAt(type, chunks.Offset()) + " gives a greyscale picture a palette");
      }
      const std::uint32_t entries = chunks.Length() / 3;
      if (chunks.Length() % 3 != 0 || entries == 0 || entries > kMaxPaletteEntries) {
        Refuse(notes, ChunkAt(type, chunks.Offset()) + " is " + std::to_string(chunks.Length()) +
                          " bytes long, which is no palette of 1 to 256 colours");
      }
      std::uint8_t bytes[kMaxPaletteEntries * 3];
      chunks.Data(bytes, chunks.Length());
      if (!chunks.CrcMatches()) bad_crc();
      have_palette = true;
      if (notes != nullptr && header.colour_type == kPngPalette) {
        notes->png->palette_entries = entries;
      }
      // A colour picture's palette is only a suggestion for few-colour
      // screens; its pixels are its own.
      if (header.colour_type == kPngPalette) {
        palette_entries = entries;
        for (std::uint32_t i = 0; i < entries; ++i) {
          palette[i] = {bytes[3 * i + 2], bytes[3 * i + 1], bytes[3 * i]};
        }
      }
    } else if (type == kChunkIdat) {
      if (header.colour_type == kPngPalette && !have_palette) {
        Refuse(notes, ChunkAt(type, chunks.Offset()) +
                          " comes before any PLTE chunk, which a "
                          "palette picture needs first");
      }
      if (phase == Phase::kBeforeData) {
        phase = Phase::kInData;
        image.MakeBlack(static_cast<std::int32_t>(header.width),
                        static_cast<std::int32_t>(header.height));
        if (notes != nullptr) {
          notes->colour_entries = palette_entries;
          notes->BeginPng(image.Width(), image.Height());
          const bool looks = header.colour_type == kPngPalette ||
                             header.colour_type == kPngGreyAlpha ||
                             header.colour_type == kPngRgba || transparency.key_set;
          if (looks) watch.emplace(header, transparency, *notes);
        }
        sink = SinkFor(*kind, header.interlace == 0, image, palette, watch ? &*watch : nullptr);
        const std::span<const PngPass> passes = header.interlace == 1
                                                    ? std::span<const PngPass>(kAdam7Passes)
                                                    : std::span<const PngPass>(kStraightPasses);
        rows = std::make_unique<StoredRows>(header, passes, *sink, notes);
        data = std::make_unique<ImageData>(*rows, notes);
      }
      std::uint8_t block[16384];
      while (chunks.Left() > 0) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunks.Left(), sizeof block));
        chunks.Data(block, count);
        data->Feed(block, count);
      }
      if (!whole) {
        cut_short = true;
        break;
      }
      if (!chunks.CrcMatches()) bad_crc();
    } else if (type == kChunkIend) {
      chunks.SkipData();
      if (!chunks.CrcMatches()) bad_crc();
      ended = true;
    } else if (IsCritical(type)) {
      Refuse(notes, ChunkAt(type, chunks.Offset()) + " is a critical chunk that PNG does not have");
    } else if (type == kChunkTrns) {
      std::uint8_t bytes[kMaxPaletteEntries];
      const std::uint32_t length = chunks.Length();
      const bool fits = length <= sizeof bytes;
      if (fits) {
        chunks.Data(bytes, length);
      } else {
        chunks.SkipData();
      }
      if (!chunks.CrcMatches()) {
        skip("its CRC is wrong");
      } else if (phase != Phase::kBeforeData) {
        skip("it comes after the image data");
      } else if (std::exchange(have_trns, true)) {
        skip("it is a second tRNS chunk");
      } else if (header.colour_type == kPngGreyAlpha || header.colour_type == kPngRgba) {
        skip("the picture has an alpha channel of its own");
      } else if (header.colour_type == kPngPalette) {
        if (!have_palette) {
          skip("it comes before the palette");
        } else if (!fits || length > palette_entries) {
          skip("it has more entries than the palette");
        } else {
          std::copy(bytes, bytes + length, transparency.alpha.begin());
          transparency.alpha_entries = length;
        }
      } else {
        const unsigned samples = header.colour_type == kPngGrey ? 1 : 3;
        if (length != 2 * samples) {
          skip("it is " + std::to_string(length) + " bytes long, not " +
               std::to_string(2 * samples));
        } else {
          std::array<std::uint32_t, 3> key{};
          const std::uint32_t largest = (1u << header.bit_depth) - 1;
          unsigned past = samples;
          for (unsigned c = 0; c < samples; ++c) {
            key[c] = (std::uint32_t{bytes[2 * c]} << 8) | bytes[2 * c + 1];
            if (key[c] > largest && past == samples) past = c;
          }
          if (past < samples) {
            // No pixel can have it: the chunk says nothing the picture shows.
            skip(std::string("its ") + (samples == 1 ? "grey" : kSampleNames[past]) + " value " +
                 std::to_string(key[past]) + " is past the largest of " +
                 std::to_string(header.bit_depth) + " bits, " + std::to_string(largest));
          } else {
            transparency.key = key;
            transparency.key_set = true;
          }
        }
      }
      if (notes != nullptr && (transparency.key_set || transparency.alpha_entries > 0)) {
        notes->png->transparency = true;
      }
    } else {
      chunks.SkipData();
      if (!chunks.CrcMatches()) {
        skip("its CRC is wrong");
      } else if (notes != nullptr && (type == kChunkGama || type == kChunkChrm ||
                                      type == kChunkSrgb || type == kChunkIccp)) {
        notes->png->colour_chunks.push_back(ChunkName(type));
      }
    }
  }

  if (!kind) Refuse(notes, "it has no IHDR chunk: the file ends behind its signature");
  if (!rows) Refuse(notes, "it has no IDAT chunk: there is no image data");
  if (!rows->Done()) {
    if (notes != nullptr) notes->png->ends_in_image_data = cut_short;
    Refuse(notes, "its image data ends early, at " + rows->Where() +
                      (cut_short ? ": the file ends there" : ""));
  }
  if (notes != nullptr) {
    notes->png->end_missing = !ended;
    notes->png->data_end = data->End();
  }
  return image;
}

}  // namespace dravex
