// The numbers of the PNG format itself, named once for the reader, the
// writer, the kit and the tests.
#pragma once

#include <array>
#include <cstdint>

namespace dravex {

// The first eight bytes of every PNG file. The line ends and the 0x1A in it
// are there so that a copy made as text is seen damaged.
inline constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A chunk's four-letter type as the big-endian word the file stores.
constexpr std::uint32_t ChunkType(const char (&name)[5]) {
  return (std::uint32_t{static_cast<std::uint8_t>(name[0])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(name[1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(name[2])} << 8) |
         std::uint32_t{static_cast<std::uint8_t>(name[3])};
}

inline constexpr std::uint32_t kChunkIhdr = ChunkType("IHDR");
inline constexpr std::uint32_t kChunkPlte = ChunkType("PLTE");
inline constexpr std::uint32_t kChunkIdat = ChunkType("IDAT");
inline constexpr std::uint32_t kChunkIend = ChunkType("IEND");
inline constexpr std::uint32_t kChunkTrns = ChunkType("tRNS");
// The colour-space chunks: the cut ignores them, as it does a BMP's.
inline constexpr std::uint32_t kChunkGama = ChunkType("gAMA");
inline constexpr std::uint32_t kChunkChrm = ChunkType("cHRM");
inline constexpr std::uint32_t kChunkSrgb = ChunkType("sRGB");
inline constexpr std::uint32_t kChunkIccp = ChunkType("iCCP");

// A chunk's length field never exceeds 2^31 - 1.
inline constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
// Length, type and CRC around a chunk's data.
inline constexpr std::uint32_t kChunkFrame = 12;
inline constexpr std::uint32_t kIhdrLength = 13;

// Bit 5 of the first letter: lower case for an ancillary chunk, which a
// reader may skip; upper case for a critical one, which it must know.
constexpr bool IsCritical(std::uint32_t type) { return (type & 0x20000000u) == 0; }

// The colour types of the header.
enum PngColourType : std::uint8_t {
  kPngGrey = 0,
  kPngRgb = 2,
  kPngPalette = 3,
  kPngGreyAlpha = 4,
  kPngRgba = 6,
};

// A palette holds at most this many entries of red, green, blue.
inline constexpr std::uint32_t kMaxPaletteEntries = 256;

// One pass of the stored rows: the pixels from column x0 and row y0 on, in
// steps of dx and dy. A picture not interlaced is one pass of every pixel.
struct PngPass {
  std::uint32_t x0, y0, dx, dy;
};
inline constexpr std::array<PngPass, 1> kStraightPasses{{{0, 0, 1, 1}}};
inline constexpr std::array<PngPass, 7> kAdam7Passes{{
    {0, 0, 8, 8},
    {4, 0, 8, 8},
    {0, 4, 4, 8},
    {2, 0, 4, 4},
    {0, 2, 2, 4},
    {1, 0, 2, 2},
    {0, 1, 1, 2},
}};

// The row filters, by the type byte in front of each stored row.
enum PngFilter : std::uint8_t {
  kFilterNone = 0,
  kFilterSub = 1,
  kFilterUp = 2,
  kFilterAverage = 3,
  kFilterPaeth = 4,
};

}  // namespace dravex
