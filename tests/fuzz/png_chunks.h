// A PNG file's chunk layout as the fuzz targets read it, apart from either
// decoder they test: where each chunk lies, its CRC put right, and the
// rewrites by which the differential target shows that a difference between
// two decoders lies only where it says (tests/fuzz/png_differential.h).
// Every rewrite keeps the file's other bytes as they are, and works on any
// bytes: a file that is no PNG comes back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dravex::fuzz {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

struct ChunkSpan {
  std::size_t offset = 0;  // of its length field
  std::uint32_t length = 0;
  std::uint32_t type = 0;
  bool whole = false;  // its data and CRC are all in the file
  // The first byte past its CRC; only for a whole chunk.
  std::size_t End() const { return offset + 12 + length; }
};

// The chunks behind the signature, in order, up to the file's end; the last
// one is not whole when the file ends inside it (in its length and type
// too: then its type is 0). None when the file does not begin with the
// signature.
std::vector<ChunkSpan> Chunks(ByteSpan png);

// Every whole chunk's CRC computed and stored.
void RightEveryCrc(Bytes& png);

// The file without its ancillary chunks (a lower-case first letter), each
// removed whole.
Bytes WithoutAncillary(ByteSpan png);

// The file without its chunks whose names are not four ASCII letters.
Bytes WithoutBadNames(ByteSpan png);

// The file without its PLTE chunks before the image data but the last
// whole one; those after it stay.
Bytes OnlyLastPalette(ByteSpan png);

// A greyscale picture (with or without alpha) without its PLTE chunks.
Bytes WithoutGreyPalette(ByteSpan png);

// A palette picture's PLTE made exactly as long as its bit depth can index:
// entries past 2^depth dropped, black ones added up to it, the CRC put
// right. Unchanged for any other file, and where the first chunk is no
// sound IHDR.
Bytes PaletteSizedToDepth(ByteSpan png);

// Where the image data holds the picture's last stored row: index `chunk`
// of Chunks() is the IDAT chunk whose first `bytes` data bytes complete it.
// Found by inflating the IDAT chunks that follow the first one without a
// break, a byte at a time, so that `bytes` is the least that gives every
// row. None when there is no sound IHDR, or the data ends or fails before
// the last row, or the stored rows would be more than `max_stored` bytes.
struct LastRow {
  std::size_t chunk = 0;
  std::uint32_t bytes = 0;
};
std::optional<LastRow> FindLastRow(ByteSpan png, std::uint64_t max_stored);

// The file with what lies after its last row taken away: its bytes before
// the image data as they are, then the stored rows that the image data
// gives deflated afresh into one IDAT chunk, then an IEND chunk. None where
// FindLastRow finds none, or where an IDAT chunk before the one that holds
// the last row has a wrong CRC (a fault before the last row stays).
std::optional<Bytes> CutAtLastRow(ByteSpan png, std::uint64_t max_stored);

}  // namespace dravex::fuzz
