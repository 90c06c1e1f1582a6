// Little-endian numbers out of a block of bytes read from a file. The reader
// knows how many bytes the block holds and never reads past it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/errors.h"

namespace dravex {

// The little-endian number in the `Bytes` bytes (2 or 4) at p: the one way
// the format's words are read, headers and pixels alike. Byte by byte, so it
// holds at any alignment on any system; written out in full, so that the
// compiler makes one load of it in the decoders' loops.
template <unsigned Bytes>
inline std::uint32_t LittleEndian(const std::uint8_t* p) {
  static_assert(Bytes == 2 || Bytes == 4);
  if constexpr (Bytes == 2) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
  } else {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
  }
}

class LeReader {
 public:
  LeReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t Remaining() const { return size_ - position_; }

  std::uint8_t U8() { return Take(1)[0]; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(LittleEndian<2>(Take(2))); }
  std::uint32_t U32() { return LittleEndian<4>(Take(4)); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

 private:
  const std::uint8_t* Take(std::size_t count) {
    if (Remaining() < count) Raise<EReadError>(kStreamReadError);
    const std::uint8_t* p = data_ + position_;
    position_ += count;
    return p;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// Little-endian numbers into a block being built.
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace dravex
