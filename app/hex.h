// Numbers in upper-case hexadecimal, as the report's location and the kit's
// channel masks show them.
#pragma once

#include <cstdint>
#include <string>

namespace dravex {

// The digits of value, 0 in front up to min_digits of them.
inline std::string HexDigits(std::uint64_t value, std::size_t min_digits = 1) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  if (text.size() < min_digits) text.insert(0, min_digits - text.size(), '0');
  return text;
}

}  // namespace dravex
