/*
 * Turns stored rows of 24-bit, colour-table and masked 16- or 32-bit pixels into rows of blue,
 * green and red bytes. The constructors do the scaling and packing that can be done ahead, so that
 * Decode mostly looks colours up. Except for the plain 24-bit copy, each decoder hands StorePixels
 * a function from column to packed colour.
 */
#include "bitmap/pixel_kinds.h"

#include <bit>
#include <cstring>

#include "bitmap/le_bytes.h"
#include "bitmap/packed_pixels.h"

namespace dravex {

ChannelScale::ChannelScale(std::uint32_t mask) : mask_(mask) {
  if (mask == 0) {
    // Nothing of the word belongs to this channel: always 0.
    table_.assign(1, 0);
    // countr_zero gives 32 for a zero mask, and shifting a 32-bit word that far is undefined, so
    // this case must leave first.
    return;
  }
  shift_ = static_cast<unsigned>(std::countr_zero(mask));
  max_ = mask >> shift_;
  if (max_ <= 0xFFFF) {
    table_.reserve(std::size_t{max_} + 1);
    for (std::uint32_t v = 0; v <= max_; ++v) {
      // Scales 0..max_ to 0..255, rounded to nearest: mask 0x7C00 gives shift 10 and max_ 31, so
      // 16 becomes (4080 + 15) / 31 = 132.
      table_.push_back(static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max_ / 2) / max_));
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

// Stores `count` colours: each pixel as a 4-byte word whose fourth byte the
// next pixel overwrites, the last one as its three bytes, so that nothing is
// written past them.
template <class ColourAt>
void StorePixels(std::uint8_t* out, std::int32_t count, ColourAt colour_at) {
  std::int32_t x = 0;
  // With count 2, the first pixel writes bytes 0 to 3 and the second rewrites byte 3, so pixels
  // must be stored left to right.
  for (; x + 1 < count; ++x, out += 3) {
    const std::uint32_t c = colour_at(x);
    std::memcpy(out, &c, 4);
  }
  if (x < count) {
    const std::uint32_t c = colour_at(x);
    out[0] = static_cast<std::uint8_t>(c);
    out[1] = static_cast<std::uint8_t>(c >> 8);
    out[2] = static_cast<std::uint8_t>(c >> 16);
  }
}

}  // namespace

void Copy24Decoder::Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t count) const {
  std::memcpy(out, in, static_cast<std::size_t>(count) * 3);
}

template <unsigned Bits>
IndexedDecoder<Bits>::IndexedDecoder(const ColourTable& colours) {
  for (std::size_t i = 0; i < colours.size(); ++i) packed_[i] = Packed(colours[i]);
}

template <unsigned Bits>
void IndexedDecoder<Bits>::Decode(const std::uint8_t* in, std::uint8_t* out,
                                  std::int32_t count) const {
  StorePixels(out, count, [&](std::int32_t x) {
    return packed_[PackedValue<Bits>(in, static_cast<std::size_t>(x))];
  });
}

// The member templates are defined in this file only, so a further bit count needs its own line
// here to link.
template class IndexedDecoder<1>;
template class IndexedDecoder<4>;
template class IndexedDecoder<8>;

// One entry for each 16-bit word, so no pixel value can index past the table.
Masked16Decoder::Masked16Decoder(const ChannelMasks& masks) : packed_(0x10000) {
  const ChannelScale red(masks[0]), green(masks[1]), blue(masks[2]);
  for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
    packed_[word] = Packed({blue(word), green(word), red(word)});
  }
}

void Masked16Decoder::Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t count) const {
  StorePixels(out, count, [&](std::int32_t x) { return packed_[LittleEndian<2>(in + 2 * x)]; });
}

// A table of every 32-bit word would be far too large, so the channels are scaled per pixel.
Masked32Decoder::Masked32Decoder(const ChannelMasks& masks)
    : red_(masks[0]), green_(masks[1]), blue_(masks[2]) {}

void Masked32Decoder::Decode(const std::uint8_t* in, std::uint8_t* out, std::int32_t count) const {
  StorePixels(out, count, [&](std::int32_t x) {
    const std::uint32_t word = LittleEndian<4>(in + 4 * x);
    return Packed({blue_(word), green_(word), red_(word)});
  });
}

}  // namespace dravex
