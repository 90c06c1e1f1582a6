/*
 * Turns bytes into base64 text, either whole or in runs. Base64 and Base64Stream both encode
 * through AppendBase64, which pads a trailing group of one or two bytes. The stream therefore
 * passes it multiples of three until Finish, keeping up to two leftover bytes between calls to
 * Add. Finish must follow the last Add, or those bytes are never handed on.
 */
#include "kit/render/base64.h"

#include <algorithm>
#include <cstring>

namespace dravex::kit {

namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two digits of every 12 bits: a picture's base64 takes two look-ups per
// three bytes.
struct DigitPairs {
  char pair[4096][2];
  constexpr DigitPairs() : pair() {
    for (int i = 0; i < 4096; ++i) pair[i][0] = kDigits[i >> 6], pair[i][1] = kDigits[i & 63];
  }
};
constexpr DigitPairs kPairs;

}  // namespace

void AppendBase64(std::string& text, std::string_view bytes) {
  const std::size_t start = text.size();
  // Rounded up to whole groups of four digits: 4 bytes give (4 + 2) / 3 * 4 = 8.
  text.resize(start + (bytes.size() + 2) / 3 * 4);
  // Written in place: appended digit by digit, a picture would cost more
  // than the rest of the page.
  char* out = text.data() + start;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t whole = bytes.size() / 3 * 3;
  for (std::size_t i = 0; i < whole; i += 3, out += 4) {
    const std::uint32_t v = std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
    // For "Man", v is 0x4d616e; its upper 12 bits, 1238, split into digits 19 and 22, "TW".
    std::memcpy(out, kPairs.pair[v >> 12], 2);
    std::memcpy(out + 2, kPairs.pair[v & 4095], 2);
  }
  const std::size_t rest = bytes.size() - whole;
  if (rest > 0) {
    const std::uint32_t v =
        std::uint32_t{in[whole]} << 16 | (rest == 2 ? std::uint32_t{in[whole + 1]} << 8 : 0);
    out[0] = kDigits[v >> 18];
    out[1] = kDigits[(v >> 12) & 63];
    // "M" alone ends as "TQ==", "Ma" as "TWE=".
    out[2] = rest == 2 ? kDigits[(v >> 6) & 63] : '=';
    out[3] = '=';
  }
}

void Base64Stream::Add(const std::uint8_t* data, std::size_t size) {
  const auto text = [](const std::uint8_t* bytes, std::size_t count) {
    return std::string_view(reinterpret_cast<const char*>(bytes), count);
  };
  // Whole groups of three only; the rest waits for the next run.
  while (carried_ > 0 && carried_ < 3 && size > 0) {
    if (carried_ == 2) {
      const std::uint8_t group[3] = {carry_[0], carry_[1], *data};
      text_.clear();
      AppendBase64(text_, text(group, 3));
      out_(text_);
      carried_ = 0;
    } else {
      carry_[carried_++] = *data;
    }
    ++data, --size;
  }
  // A multiple of three, so a chunk encodes without padding, to at most 65536 characters in text_.
  constexpr std::size_t kChunk = 3 * 16384;
  while (size >= 3) {
    const std::size_t take = std::min(kChunk, size / 3 * 3);
    text_.clear();
    AppendBase64(text_, text(data, take));
    out_(text_);
    data += take, size -= take;
  }
  // Bytes are left here only if the loop above emptied carry_, and then at most two, so they fit.
  for (; size > 0; ++data, --size) carry_[carried_++] = *data;
}

void Base64Stream::Finish() {
  if (carried_ == 0) return;
  text_.clear();
  AppendBase64(text_, std::string_view(reinterpret_cast<const char*>(carry_), carried_));
  out_(text_);
  carried_ = 0;
}

std::string Base64(std::string_view bytes) {
  std::string text;
  AppendBase64(text, bytes);
  return text;
}

}  // namespace dravex::kit
