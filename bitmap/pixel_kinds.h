// The colour table and masks of a template of a kind other than 24 bits,
// and the row decoders that turn its stored pixels into 24-bit pixels as
// they are read: one small decoder per kind with stored rows. Which one a
// picture gets is decided once, by the reader.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitmap/bmp_header.h"

namespace dravex {

struct Bgr {
  std::uint8_t b = 0, g = 0, r = 0;
};

// Always 256 entries, black until the file's entries are copied in, so that
// no index can reach outside it and an index with no entry is black.
using ColourTable = std::array<Bgr, kMaxColourEntries>;

using ChannelMasks = std::array<std::uint32_t, 3>;  // red, green, blue

// The fixed masks of the plain layouts: 16 bits as 5-5-5 with bit 15
// ignored, 32 bits as blue, green, red bytes with the fourth ignored.
inline constexpr ChannelMasks kPlain16Masks{0x7C00, 0x03E0, 0x001F};
inline constexpr ChannelMasks kPlain32Masks{0x00FF0000, 0x0000FF00, 0x000000FF};

// One channel of a 16- or 32-bit pixel word. The channel is the word AND the
// mask, shifted down to the mask's lowest set bit, scaled to 0..255 as
// (v * 255 + max / 2) / max, where max is the mask shifted likewise. The one
// formula serves 5-, 6-, 8-bit and wider masks, contiguous or not; a zero
// mask gives 0.
class ChannelScale {
 public:
  explicit ChannelScale(std::uint32_t mask);
  std::uint8_t operator()(std::uint32_t word) const {
    const std::uint32_t v = (word & mask_) >> shift_;
    if (!table_.empty()) return table_[v];
    return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max_ / 2) / max_);
  }

 private:
  std::uint32_t mask_ = 0;
  unsigned shift_ = 0;
  std::uint32_t max_ = 1;
  // The scaled value of every channel value, for channels of up to 16 bits
  // (all real ones); worked out once per picture, not per pixel.
  std::vector<std::uint8_t> table_;
};

// Every decoder turns `count` stored pixels, starting at the first bit of
// `in`, into `count` blue, green, red triples at `out`, and writes nothing
// past them. A row may be decoded in parts, each starting at a pixel whose
// stored bits begin a byte.

// 24 bits: the stored pixels are the image's own.
class Copy24Decoder {
 public:
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t count) const;
};

// 1, 4 and 8 bits: indices into the colour table, packed as
// bitmap/packed_pixels.h says.
template <unsigned Bits>
class IndexedDecoder {
 public:
  explicit IndexedDecoder(const ColourTable& colours);
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t count) const;

 private:
  // The colour table as packed words, so that a pixel is one look-up and one
  // store.
  std::array<std::uint32_t, kMaxColourEntries> packed_{};
};
extern template class IndexedDecoder<1>;
extern template class IndexedDecoder<4>;
extern template class IndexedDecoder<8>;

// 16 bits: every possible word's colour is worked out once, so a pixel is one
// look-up.
class Masked16Decoder {
 public:
  explicit Masked16Decoder(const ChannelMasks& masks);
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t count) const;

 private:
  std::vector<std::uint32_t> packed_;
};

class Masked32Decoder {
 public:
  explicit Masked32Decoder(const ChannelMasks& masks);
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t count) const;

 private:
  ChannelScale red_, green_, blue_;
};

}  // namespace dravex
