// Big-endian words, as PNG and Photoshop store every number: read out of a
// block of bytes and written into one. The little-endian words of BMP are in
// bitmap/le_bytes.h.
#pragma once

#include <cstdint>

namespace dravex {

// The big-endian word in the four bytes at p; the caller has them.
inline std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// The big-endian number in the `count` bytes at p, 1 to 8 of them: the
// widths Photoshop's numbers come in. The caller has them.
inline std::uint64_t BigEndianNumber(const std::uint8_t* p, unsigned count) {
  std::uint64_t value = 0;
  for (unsigned i = 0; i < count; ++i) value = (value << 8) | p[i];
  return value;
}

// Writes v into the four bytes at p, high byte first.
inline void PutBigEndian32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace dravex
