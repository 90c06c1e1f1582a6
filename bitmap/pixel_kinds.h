// The colour table and masks of a template of a kind other than 24 bits,
// and the row decoders that turn its stored rows into 24-bit rows as they
// are read: one small decoder per kind, chosen once per picture.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/bmp_header.h"

namespace dravex {

struct Bgr {
  std::uint8_t b = 0, g = 0, r = 0;
};

// Always 256 entries, black until the file's entries are copied in, so that
// no index can reach outside it and an index with no entry is black.
using ColourTable = std::array<Bgr, 256>;

// The colour table and masks of a picture being read.
struct SourcePixels {
  BmpKind kind = BmpKind::kRgb24;
  ColourTable colours{};
  std::array<std::uint32_t, 3> masks{};  // red, green, blue
};

// The fixed masks of the plain layouts: 16 bits as 5-5-5 with bit 15
// ignored, 32 bits as blue, green, red bytes with the fourth ignored.
std::array<std::uint32_t, 3> PlainMasks(BmpKind kind);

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

// Turns one stored row of `width` pixels into blue, green, red triples.
class RowDecoder {
 public:
  virtual ~RowDecoder() = default;
  virtual void Decode(const std::uint8_t* stored, std::uint8_t* bgr, std::int32_t width) const = 0;

  // The decoder for a kind with stored rows (indexed, 16- and 32-bit).
  static std::unique_ptr<RowDecoder> For(const SourcePixels& source);
};

}  // namespace dravex
