#include "bitmap/png_samples.h"

#include <algorithm>
#include <cstring>

#include "bitmap/packed_pixels.h"
#include "bitmap/png_filters.h"

namespace dravex {

namespace {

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
      const Bgr& c = table_[PackedValue<Bits>(in, i)];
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

// Hands each un-filtered stored row to the picture: a row of the straight
// pass is decoded in place, a row of an interlace pass in short runs that
// are then spread to its columns.
template <class Decoder>
class DecodedRows final : public RowSink {
 public:
  DecodedRows(TBitmap& image, const Decoder& decoder, const PixelRecorder* recorder)
      : image_(image), decoder_(decoder), recorder_(recorder) {}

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
    if (recorder_ != nullptr) recorder_->Row(pixels, y, pass, count);
  }

 private:
  TBitmap& image_;
  Decoder decoder_;
  const PixelRecorder* recorder_;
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
      case kFilterNone: Undo(from, above, to, count, NonePredictor); break;
      case kFilterSub: Undo(from, above, to, count, SubPredictor); break;
      case kFilterUp: Undo(from, above, to, count, UpPredictor); break;
      case kFilterAverage: Undo(from, above, to, count, AveragePredictor); break;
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

}  // namespace

PixelRecorder::PixelRecorder(const PngHeader& header, const Transparency& transparency,
                             std::uint32_t palette_entries, LoadNotes& notes)
    : bits_(header.bit_depth),
      channels_(ChannelsOf(header.colour_type)),
      colour_type_(header.colour_type),
      transparency_(transparency),
      palette_entries_(palette_entries),
      notes_(notes) {}

void PixelRecorder::Row(const std::uint8_t* pixels, std::int32_t y, const PngPass& pass,
                        std::size_t count) const {
  const std::uint32_t full = (1u << bits_) - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const auto x = static_cast<std::int32_t>(pass.x0 + i * pass.dx);
    if (colour_type_ == kPngPalette) {
      const std::uint32_t index = Sample(pixels, i, 0);
      if (index >= palette_entries_) {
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

std::uint32_t PixelRecorder::Sample(const std::uint8_t* row, std::size_t i, unsigned c) const {
  const std::size_t at = i * channels_ + c;
  // Below 8 bits a pixel has one channel, packed as BMP rows are.
  if (bits_ < 8) return PackedValue(row, at, bits_);
  const std::uint8_t* p = row + at * (bits_ / 8);
  return bits_ == 16 ? (std::uint32_t{p[0]} << 8) | p[1] : p[0];
}

std::unique_ptr<RowSink> SinkFor(PngKind kind, bool straight, TBitmap& image,
                                 const std::array<Bgr, kMaxPaletteEntries>& palette,
                                 const PixelRecorder* recorder) {
  const auto make = [&](const auto& decoder) -> std::unique_ptr<RowSink> {
    return std::make_unique<DecodedRows<std::decay_t<decltype(decoder)>>>(image, decoder, recorder);
  };
  if (kind == PngKind::kRgb8 && straight && recorder == nullptr) {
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

}  // namespace dravex
