/*
 * Packs a process number and a sequence number into one integer and writes it in base 36 behind a
 * full stop.
 */
#include "platform/temporary_name.h"

#include <algorithm>

namespace dravex {

std::string TemporaryName(std::string_view target_name, std::size_t shortest, std::uint32_t process,
                          std::uint64_t sequence) {
  // 12 digits are the most whose every value fits in 64 bits.
  constexpr std::size_t kLongest = 13;
  const std::size_t least = std::clamp(shortest, kShortestTemporaryName, kLongest);
  const std::size_t length = std::clamp(target_name.size(), least, kLongest);
  const std::size_t digits = length - 1;
  std::uint64_t values = 1;  // 36^digits
  for (std::size_t i = 0; i < digits; ++i) values *= 36;
  // For 8 characters, 36^7 = 78364164096 gives 18. With 6 digits it would be 0 and the modulo
  // below would divide by zero; `least` prevents that.
  const std::uint64_t cycle = values >> 32;
  // The process fills the low 32 bits and the sequence part stays below `cycle`, so the number
  // always fits the digits.
  std::uint64_t number = (sequence % cycle) << 32 | process;

  std::string name(length, '0');
  name[0] = '.';
  for (std::size_t i = length - 1; i > 0; --i, number /= 36) {
    name[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[number % 36];
  }
  return name;
}

}  // namespace dravex
