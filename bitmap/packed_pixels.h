// Rows of pixels packed several to a byte, as BMP rows of 1 and 4 bits and
// PNG rows of 1, 2 and 4 bits store them: the leftmost pixel lies in the most
// significant bits of its byte. The rule is written here once, for every
// reader of such rows and for the builders that make them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dravex {

// Where pixel `at` of a row packed at `bits` bits a pixel (1, 2, 4 or 8)
// lies: its byte, and how far its bits are shifted up within it.
struct PackedPlace {
  std::size_t byte;
  unsigned shift;
};
constexpr PackedPlace PlaceOfPacked(std::size_t at, unsigned bits) {
  const unsigned per_byte = 8 / bits;
  return {at / per_byte, (per_byte - 1 - static_cast<unsigned>(at % per_byte)) * bits};
}

// The value of pixel `at` (a colour-table index, a grey level), at a bit
// count known when compiled: for the row decoders, one shift and one mask.
template <unsigned Bits>
constexpr unsigned PackedValue(const std::uint8_t* row, std::size_t at) {
  static_assert(Bits == 1 || Bits == 2 || Bits == 4 || Bits == 8);
  const PackedPlace place = PlaceOfPacked(at, Bits);
  return (row[place.byte] >> place.shift) & ((1u << Bits) - 1);
}

// The same at a bit count known only when run.
constexpr unsigned PackedValue(const std::uint8_t* row, std::size_t at, unsigned bits) {
  const PackedPlace place = PlaceOfPacked(at, bits);
  return (row[place.byte] >> place.shift) & ((1u << bits) - 1);
}

// Sets pixel `at` to the low `bits` bits of `value`; the other pixels of its
// byte keep theirs.
constexpr void PutPackedValue(std::uint8_t* row, std::size_t at, unsigned bits, unsigned value) {
  const PackedPlace place = PlaceOfPacked(at, bits);
  const unsigned mask = ((1u << bits) - 1) << place.shift;
  row[place.byte] =
      static_cast<std::uint8_t>((row[place.byte] & ~mask) | ((value << place.shift) & mask));
}

}  // namespace dravex
