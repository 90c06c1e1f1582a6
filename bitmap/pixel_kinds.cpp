#include "bitmap/pixel_kinds.h"

#include <bit>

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

class Indexed1Decoder : public RowDecoder {
 public:
  explicit Indexed1Decoder(const ColourTable& colours) : colours_(colours) {}
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) const override {
    // The leftmost pixel is the most significant bit.
    for (std::int32_t x = 0; x < width; ++x, out += 3) {
      const Bgr& c = colours_[(in[x >> 3] >> (7 - (x & 7))) & 1];
      out[0] = c.b, out[1] = c.g, out[2] = c.r;
    }
  }

 private:
  const ColourTable& colours_;
};

class Indexed4Decoder : public RowDecoder {
 public:
  explicit Indexed4Decoder(const ColourTable& colours) : colours_(colours) {}
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) const override {
    // The leftmost pixel is the high four bits.
    for (std::int32_t x = 0; x < width; ++x, out += 3) {
      const Bgr& c = colours_[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
      out[0] = c.b, out[1] = c.g, out[2] = c.r;
    }
  }

 private:
  const ColourTable& colours_;
};

class Indexed8Decoder : public RowDecoder {
 public:
  explicit Indexed8Decoder(const ColourTable& colours) : colours_(colours) {}
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) const override {
    for (std::int32_t x = 0; x < width; ++x, out += 3) {
      const Bgr& c = colours_[in[x]];
      out[0] = c.b, out[1] = c.g, out[2] = c.r;
    }
  }

 private:
  const ColourTable& colours_;
};

// 16-bit words: every possible word's colour is worked out once, so a pixel
// is one look-up.
class Masked16Decoder : public RowDecoder {
 public:
  explicit Masked16Decoder(const std::array<std::uint32_t, 3>& masks) : colours_(0x10000) {
    const ChannelScale red(masks[0]), green(masks[1]), blue(masks[2]);
    for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
      colours_[word] = {blue(word), green(word), red(word)};
    }
  }
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) const override {
    for (std::int32_t x = 0; x < width; ++x, in += 2, out += 3) {
      const Bgr& c = colours_[static_cast<std::uint32_t>(in[0] | (in[1] << 8))];
      out[0] = c.b, out[1] = c.g, out[2] = c.r;
    }
  }

 private:
  std::vector<Bgr> colours_;
};

class Masked32Decoder : public RowDecoder {
 public:
  explicit Masked32Decoder(const std::array<std::uint32_t, 3>& masks)
      : red_(masks[0]), green_(masks[1]), blue_(masks[2]) {}
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) const override {
    for (std::int32_t x = 0; x < width; ++x, in += 4, out += 3) {
      const std::uint32_t word = static_cast<std::uint32_t>(in[0]) |
                                 (static_cast<std::uint32_t>(in[1]) << 8) |
                                 (static_cast<std::uint32_t>(in[2]) << 16) |
                                 (static_cast<std::uint32_t>(in[3]) << 24);
      out[0] = blue_(word), out[1] = green_(word), out[2] = red_(word);
    }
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
