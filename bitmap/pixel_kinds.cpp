#include "bitmap/pixel_kinds.h"

#include <bit>
#include <cstring>

namespace dravex {

std::array<std::uint32_t, 3> PlainMasks(BmpKind kind) {
  if (kind == BmpKind::kPlain16) return {0x7C00, 0x03E0, 0x001F};
  return {0x00FF0000, 0x0000FF00, 0x000000FF};
}

ChannelScale::ChannelScale(std::uint32_t mask) : mask_(mask) {
  if (mask == 0) {
    // Nothing of the word belongs to this channel: always 0.
    table_.assign(1, 0);
    return;
  }
  shift_ = static_cast<unsigned>(std::countr_zero(mask));
  max_ = mask >> shift_;
  if (max_ <= 0xFFFF) {
    table_.resize(std::size_t{max_} + 1);
    for (std::uint32_t v = 0; v <= max_; ++v) {
      table_[v] = static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max_ / 2) / max_);
    }
  }
}

namespace {

static_assert(std::endian::native == std::endian::little,
              "a packed colour is stored as its blue, green and red bytes in this order");

// A colour as one word: blue in the low byte, then green, then red.
std::uint32_t Packed(const Bgr& c) {
  return std::uint32_t{c.b} | (std::uint32_t{c.g} << 8) | (std::uint32_t{c.r} << 16);
}

// Stores a row of `width` colours: each pixel as a 4-byte word whose fourth
// byte the next pixel overwrites, the last one as its three bytes, so that
// nothing is written past the row.
template <class ColourAt>
void StoreRow(std::uint8_t* out, std::int32_t width, ColourAt colour_at) {
  std::int32_t x = 0;
  for (; x + 1 < width; ++x, out += 3) {
    const std::uint32_t c = colour_at(x);
    std::memcpy(out, &c, 4);
  }
  if (x < width) {
    const std::uint32_t c = colour_at(x);
    out[0] = static_cast<std::uint8_t>(c);
    out[1] = static_cast<std::uint8_t>(c >> 8);
    out[2] = static_cast<std::uint8_t>(c >> 16);
  }
}

// The colour table as packed words, so that an indexed pixel is one look-up
// and one store.
class IndexedDecoder : public RowDecoder {
 public:
  explicit IndexedDecoder(const ColourTable& colours) {
    for (std::size_t i = 0; i < colours.size(); ++i) packed_[i] = Packed(colours[i]);
  }

 protected:
  std::array<std::uint32_t, 256> packed_{};
};

class Indexed1Decoder : public IndexedDecoder {
 public:
  using IndexedDecoder::IndexedDecoder;
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) const override {
    // The leftmost pixel is the most significant bit.
    StoreRow(out, width, [&](std::int32_t x) { return packed_[(in[x >> 3] >> (7 - (x & 7))) & 1]; });
  }
};

class Indexed4Decoder : public IndexedDecoder {
 public:
  using IndexedDecoder::IndexedDecoder;
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) const override {
    // The leftmost pixel is the high four bits.
    StoreRow(out, width,
             [&](std::int32_t x) { return packed_[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]; });
  }
};

class Indexed8Decoder : public IndexedDecoder {
 public:
  using IndexedDecoder::IndexedDecoder;
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) const override {
    StoreRow(out, width, [&](std::int32_t x) { return packed_[in[x]]; });
  }
};

// 16-bit words: every possible word's colour is worked out once, so a pixel
// is one look-up.
class Masked16Decoder : public RowDecoder {
 public:
  explicit Masked16Decoder(const std::array<std::uint32_t, 3>& masks) : packed_(0x10000) {
    const ChannelScale red(masks[0]), green(masks[1]), blue(masks[2]);
    for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
      packed_[word] = Packed({blue(word), green(word), red(word)});
    }
  }
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) const override {
    StoreRow(out, width, [&](std::int32_t x) {
      const std::uint8_t* p = in + 2 * x;
      return packed_[static_cast<std::uint32_t>(p[0] | (p[1] << 8))];
    });
  }

 private:
  std::vector<std::uint32_t> packed_;
};

class Masked32Decoder : public RowDecoder {
 public:
  explicit Masked32Decoder(const std::array<std::uint32_t, 3>& masks)
      : red_(masks[0]), green_(masks[1]), blue_(masks[2]) {}
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) const override {
    StoreRow(out, width, [&](std::int32_t x) {
      std::uint32_t word;
      std::memcpy(&word, in + 4 * x, 4);
      return Packed({blue_(word), green_(word), red_(word)});
    });
  }

 private:
  ChannelScale red_, green_, blue_;
};

}  // namespace

std::unique_ptr<RowDecoder> RowDecoder::For(const SourcePixels& source) {
  switch (source.kind) {
    case BmpKind::kIndexed1: return std::make_unique<Indexed1Decoder>(source.colours);
    case BmpKind::kIndexed4: return std::make_unique<Indexed4Decoder>(source.colours);
    case BmpKind::kIndexed8: return std::make_unique<Indexed8Decoder>(source.colours);
    case BmpKind::kPlain16: return std::make_unique<Masked16Decoder>(PlainMasks(source.kind));
    case BmpKind::kBitFields16: return std::make_unique<Masked16Decoder>(source.masks);
    case BmpKind::kPlain32: return std::make_unique<Masked32Decoder>(PlainMasks(source.kind));
    case BmpKind::kBitFields32: return std::make_unique<Masked32Decoder>(source.masks);
    case BmpKind::kRgb24:
    case BmpKind::kRle8:
    case BmpKind::kRle4:
      break;  // nothing stored to decode: 24-bit rows, or expanded while loading
  }
  return nullptr;
}

}  // namespace dravex
