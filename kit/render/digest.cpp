/*
 * Computes SHA-256 digests and encodes bytes as base64. Sha256 runs Compress over the message's
 * whole 64-byte blocks in place, then over a padded copy of what remains, with the eight-word
 * state carried from block to block. The base64 half has AppendBase64 at its core: Base64 calls it
 * once, while Base64Stream calls it for each run of whole three-byte groups and leaves the last
 * one or two bytes to Finish.
 */
#include "kit/render/digest.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dravex::kit {

namespace {

constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Mixes one 64-byte block into h; the blocks must come in message order, as each starts from the
// state the last one left.
void Compress(std::array<std::uint32_t, 8>& h, const std::uint8_t* block) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    // Words are read high byte first by shifts, so the result does not depend on the machine's
    // byte order.
    w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
           std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  // The eighth working variable is k because h already names the state.
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
    const std::uint32_t choice = (e & f) ^ (~e & g);
    const std::uint32_t t1 = k + s1 + choice + kRound[i] + w[i];
    const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
    const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const std::uint32_t t2 = s0 + majority;
    // Shifted from the last variable back, so that each takes its neighbour's old value; e needs d
    // before d is overwritten.
    k = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
  }
  // Unsigned sums wrap modulo 2^32, as the algorithm requires.
  h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
}

}  // namespace

std::array<std::uint8_t, 32> Sha256(std::string_view bytes) {
  std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t whole = bytes.size() / 64 * 64;
  for (std::size_t at = 0; at < whole; at += 64) Compress(h, data + at);
  // The tail, the 0x80 marker and the message's length in bits, in one or
  // two blocks.
  std::uint8_t tail[128] = {};
  // From 0 to 63; an empty message or an exact multiple of 64 still gets a block of padding.
  const std::size_t rest = bytes.size() - whole;
  for (std::size_t i = 0; i < rest; ++i) tail[i] = data[whole + i];
  tail[rest] = 0x80;
  // The marker and the 8 length bytes need 9 places: a rest of 55 just fills 64, a rest of 56
  // takes a second block.
  const std::size_t tail_size = rest < 56 ? 64 : 128;
  // Widened before multiplying, so a 32-bit size cannot overflow.
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  for (int i = 0; i < 8; ++i) {
    // Lowest byte last: for 3 message bytes, 24 lands in tail[63] and zeros before it.
    tail[tail_size - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  for (std::size_t at = 0; at < tail_size; at += 64) Compress(h, tail + at);
  std::array<std::uint8_t, 32> digest;
  // High byte of each word first: digest[5] is h[1] >> 16.
  for (int i = 0; i < 32; ++i)
    digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two digits of every 12 bits: a picture's base64 takes two look-ups per
// three bytes.
struct DigitPairs {
  char pair[4096][2];
  constexpr DigitPairs() : pair() {
    // The upper six bits pick the first digit, the lower six the second: entry 65 is "BB".
    for (int i = 0; i < 4096; ++i) pair[i][0] = kDigits[i >> 6], pair[i][1] = kDigits[i & 63];
  }
};
constexpr DigitPairs kPairs;

}  // namespace

void AppendBase64(std::string& text, std::string_view bytes) {
  // What text already holds stays in front. The resize may move its storage, so bytes must not
  // point into text.
  const std::size_t start = text.size();
  text.resize(start + (bytes.size() + 2) / 3 * 4);
  // Written in place: appended digit by digit, a picture would cost more
  // than the rest of the page.
  char* out = text.data() + start;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t whole = bytes.size() / 3 * 3;
  for (std::size_t i = 0; i < whole; i += 3, out += 4) {
    const std::uint32_t v = std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
    std::memcpy(out, kPairs.pair[v >> 12], 2);
    std::memcpy(out + 2, kPairs.pair[v & 4095], 2);
  }
  const std::size_t rest = bytes.size() - whole;
  if (rest > 0) {
    // The missing bytes count as zero, which keeps the unused low bits of the last digit clear.
    const std::uint32_t v =
        std::uint32_t{in[whole]} << 16 | (rest == 2 ? std::uint32_t{in[whole + 1]} << 8 : 0);
    out[0] = kDigits[v >> 18];
    out[1] = kDigits[(v >> 12) & 63];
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
      // Two carried bytes and the first new one complete a group, which must go out before any
      // later data.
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
  constexpr std::size_t kChunk = 3 * 16384;
  while (size >= 3) {
    const std::size_t take = std::min(kChunk, size / 3 * 3);
    text_.clear();
    AppendBase64(text_, text(data, take));
    // The view points into text_, which the next group overwrites, so out_ has to use or copy it
    // before returning.
    out_(text_);
    data += take, size -= take;
  }
  for (; size > 0; ++data, --size) carry_[carried_++] = *data;
}

// Without carried bytes nothing is handed on, so a second call does nothing. Afterwards the stream
// can take a new sequence.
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
