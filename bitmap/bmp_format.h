// The numbers of the BMP format itself, named once for the reader, the
// writer, the kit and the tests.
#pragma once

#include <cstdint>

namespace dravex {

// Header sizes, in bytes.
inline constexpr std::uint32_t kFileHeaderSize = 14;  // "BM", file size, pixel offset
inline constexpr std::uint32_t kCoreHeaderSize = 12;  // the old OS/2 header
inline constexpr std::uint32_t kInfoHeaderSize = 40;  // the Windows info header
// The red, green and blue masks: behind a 40-byte header when the
// compression is bit fields, inside any longer header at its bytes 40 to 51.
inline constexpr std::uint32_t kMaskBlockSize = 12;
// The alpha mask, behind the three others in a header of 56 bytes or more.
inline constexpr std::uint32_t kAlphaMaskSize = 4;
// Bytes of one colour-table entry: blue, green, red, and a fourth byte in
// every header but the core one.
inline constexpr std::uint32_t kCoreColourEntrySize = 3;
inline constexpr std::uint32_t kColourEntrySize = 4;
// No pixel can index further into a colour table.
inline constexpr std::uint32_t kMaxColourEntries = 256;

// The info header's compression field. Unscoped, so that a header field or a
// test can hold any value a file may carry, known or not.
enum BmpCompression : std::uint32_t {
  kCompressionRgb = 0,        // stored rows of pixels
  kCompressionRle8 = 1,       // run-length coded, 8 bits per pixel
  kCompressionRle4 = 2,       // run-length coded, 4 bits per pixel
  kCompressionBitFields = 3,  // 16 or 32 bits per pixel with channel masks
  kCompressionJpeg = 4,       // an embedded JPEG picture
  kCompressionPng = 5,        // an embedded PNG picture
};

}  // namespace dravex
