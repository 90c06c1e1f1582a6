/*
 * Splits a PNG held in memory into its chunks and builds altered copies of it for comparing
 * decoders. Chunks() turns the bytes into a list of offsets, lengths and types, and the rewrites
 * and the search for the last row work from that list, so its bounds checks carry theirs. An
 * offset is true only for the very bytes that were walked: a rewrite's result has to be walked
 * again. The search for the last row also sizes the picture from IHDR and inflates the image data;
 * the cut reuses the rows it gathered.
 */
#include "tests/fuzz/png_chunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "bitmap/png_format.h"

namespace dravex::fuzz {
namespace {

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

void PutBigEndian32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t CrcOf(const std::uint8_t* type_and_data, std::size_t count) {
  return static_cast<std::uint32_t>(
      crc32(crc32(0, Z_NULL, 0), type_and_data, static_cast<uInt>(count)));
}

// A chunk of this type and data, framed, appended to `out`.
void PutChunk(Bytes& out, std::uint32_t type, ByteSpan data) {
  PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers type and data but not the length, so the start is noted after the length is
  // out. It is an index, as a pointer would dangle when the vector grows.
  const std::size_t start = out.size();
  PutBigEndian32(out, type);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian32(out, CrcOf(out.data() + start, out.size() - start));
}

// The chunk's data as far as the file has it.
ByteSpan DataOf(ByteSpan png, const ChunkSpan& chunk) {
  if (png.size() - chunk.offset < 8) return {};
  return png.subspan(chunk.offset + 8,
                     std::min<std::size_t>(chunk.length, png.size() - chunk.offset - 8));
}

// The fields of IHDR the rewrites need, when the first chunk is a whole
// IHDR of 13 bytes.
struct Header {
  std::uint32_t width = 0, height = 0;
  std::uint8_t depth = 0, colour_type = 0, interlace = 0;
};

std::optional<Header> HeaderOf(ByteSpan png, const std::vector<ChunkSpan>& chunks) {
  if (chunks.empty() || !chunks[0].whole || chunks[0].type != kChunkIhdr ||
      chunks[0].length != kIhdrLength) {
    return std::nullopt;
  }
  const std::uint8_t* p = png.data() + chunks[0].offset + 8;
  return Header{BigEndian32(p), BigEndian32(p + 4), p[8], p[9], p[12]};
}

// Bytes of every stored row, filter bytes included, as the format lays
// them out; none for a colour type, depth or interlace it does not have,
// or when they would be more than `max`.
std::optional<std::uint64_t> StoredBytes(const Header& h, std::uint64_t max) {
  unsigned channels = 0;
  switch (h.colour_type) {
    case kPngGrey: channels = 1; break;
    case kPngRgb: channels = 3; break;
    case kPngPalette: channels = 1; break;
    case kPngGreyAlpha: channels = 2; break;
    case kPngRgba: channels = 4; break;
    default: return std::nullopt;
  }
  if (h.depth != 1 && h.depth != 2 && h.depth != 4 && h.depth != 8 && h.depth != 16) {
    return std::nullopt;
  }
  if (h.interlace > 1) return std::nullopt;
  const std::uint64_t bits = std::uint64_t{channels} * h.depth;
  const std::span<const PngPass> passes = h.interlace == 1
                                              ? std::span<const PngPass>(kAdam7Passes)
                                              : std::span<const PngPass>(kStraightPasses);
  std::uint64_t total = 0;
  for (const PngPass& pass : passes) {
    // A pass that starts right of or below the picture holds no pixels and so no filter bytes
    // either; leaving it out also keeps the subtractions below from wrapping.
    if (h.width <= pass.x0 || h.height <= pass.y0) continue;
    // Rounded up: a width of 10 in a pass from column 4 in steps of 8 gives (10 - 4 + 7) / 8 = 1,
    // since column 12 is outside.
    const std::uint64_t across = (std::uint64_t{h.width} - pass.x0 + pass.dx - 1) / pass.dx;
    const std::uint64_t down = (std::uint64_t{h.height} - pass.y0 + pass.dy - 1) / pass.dy;
    // across * bits is below 2^38: no wrap; the product is checked before.
    const std::uint64_t row = 1 + (across * bits + 7) / 8;
    // total never passes max, so max - total can't wrap, and dividing by row (at least 1) avoids a
    // product that could. A 2 x 2 8-bit grey picture has rows of 3 bytes: with max 5, 5 / 3 = 1 is
    // less than the 2 rows, so none is given.
    if (row > max - total || down > (max - total) / row) return std::nullopt;
    total += down * row;
  }
  return total;
}

}  // namespace

std::vector<ChunkSpan> Chunks(ByteSpan png) {
  std::vector<ChunkSpan> chunks;
  if (png.size() < sizeof kPngSignature ||
      std::memcmp(png.data(), kPngSignature, sizeof kPngSignature) != 0) {
    return chunks;
  }
  std::size_t at = sizeof kPngSignature;
  while (at < png.size()) {
    ChunkSpan chunk;
    chunk.offset = at;
    if (png.size() - at < 8) {
      chunks.push_back(chunk);
      break;
    }
    chunk.length = BigEndian32(png.data() + at);
    chunk.type = BigEndian32(png.data() + at + 4);
    // Compared in 64 bits, as a length of 0xFFFFFFFF plus the CRC's 4 would wrap to 3 in 32.
    chunk.whole = png.size() - at - 8 >= std::uint64_t{chunk.length} + 4;
    chunks.push_back(chunk);
    if (!chunk.whole) break;
    at = chunk.End();
  }
  return chunks;
}

void RightEveryCrc(Bytes& png) {
  // Only CRC bytes are written, never a length, so the list made before the loop stays true
  // throughout.
  for (const ChunkSpan& chunk : Chunks(png)) {
    if (!chunk.whole) break;
    const std::uint32_t crc = CrcOf(png.data() + chunk.offset + 4, 4 + std::size_t{chunk.length});
    std::uint8_t* stored = png.data() + chunk.offset + 8 + chunk.length;
    for (int i = 0; i < 4; ++i) stored[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  }
}

namespace {

// The file without the whole chunks `drop` picks, each removed whole.
template <class Drop>
Bytes WithoutChunks(ByteSpan png, Drop drop) {
  Bytes out(png.begin(), png.end());
  const std::vector<ChunkSpan> chunks = Chunks(png);
  // From the last to the first, so that the offsets before stay true.
  for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk) {
    // End() means something only for a whole chunk, so one cut short at the file's end stays
    // whatever drop says.
    if (chunk->whole && drop(*chunk)) {
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(chunk->offset),
                out.begin() + static_cast<std::ptrdiff_t>(chunk->End()));
    }
  }
  return out;
}

}  // namespace

Bytes WithoutAncillary(ByteSpan png) {
  return WithoutChunks(png, [](const ChunkSpan& chunk) { return !IsCritical(chunk.type); });
}

Bytes WithoutBadNames(ByteSpan png) {
  return WithoutChunks(png, [](const ChunkSpan& chunk) {
    for (int shift = 0; shift < 32; shift += 8) {
      const auto c = static_cast<std::uint8_t>(chunk.type >> shift);
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return true;
    }
    return false;
  });
}

Bytes OnlyLastPalette(ByteSpan png) {
  const std::vector<ChunkSpan> chunks = Chunks(png);
  // Offset 0 is the signature's, so it matches no chunk when no palette was found; without an IDAT
  // the limit is the file's end and every PLTE counts as before the image data.
  std::size_t last = 0, data = png.size();
  for (const ChunkSpan& chunk : chunks) {
    if (chunk.type == kChunkIdat) {
      data = chunk.offset;
      break;
    }
    if (chunk.whole && chunk.type == kChunkPlte) last = chunk.offset;
  }
  return WithoutChunks(png, [last, data](const ChunkSpan& chunk) {
    return chunk.type == kChunkPlte && chunk.offset != last && chunk.offset < data;
  });
}

Bytes WithoutGreyPalette(ByteSpan png) {
  const std::optional<Header> header = HeaderOf(png, Chunks(png));
  if (!header || (header->colour_type != kPngGrey && header->colour_type != kPngGreyAlpha)) {
    return Bytes(png.begin(), png.end());
  }
  return WithoutChunks(png, [](const ChunkSpan& chunk) { return chunk.type == kChunkPlte; });
}

Bytes PaletteSizedToDepth(ByteSpan png) {
  const std::vector<ChunkSpan> chunks = Chunks(png);
  const std::optional<Header> header = HeaderOf(png, chunks);
  if (!header || header->colour_type != kPngPalette || header->depth > 8) {
    return Bytes(png.begin(), png.end());
  }
  // Three bytes an entry times 2^depth: 6 at depth 1, 12 at 2, 768 at 8. The check above has kept
  // the depth to 8 at most.
  const std::size_t wanted = std::size_t{3} << header->depth;
  Bytes out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(chunks[0].End()));
  // How much of png is already in out; each PLTE takes the bytes since then, and the tail follows
  // after the loop.
  std::size_t copied = out.size();
  for (const ChunkSpan& chunk : chunks) {
    if (!chunk.whole || chunk.type != kChunkPlte) continue;
    out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(copied),
               png.begin() + static_cast<std::ptrdiff_t>(chunk.offset));
    const ByteSpan data = DataOf(png, chunk);
    Bytes entries(data.begin(),
                  data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), wanted)));
    entries.resize(wanted, 0);
    PutChunk(out, kChunkPlte, entries);
    copied = chunk.End();
  }
  out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(copied), png.end());
  return out;
}

namespace {

// FindLastRow, keeping the stored rows in `rows`.
std::optional<LastRow> InflateToLastRow(ByteSpan png, std::uint64_t max_stored, Bytes& rows) {
  const std::vector<ChunkSpan> chunks = Chunks(png);
  const std::optional<Header> header = HeaderOf(png, chunks);
  if (!header) return std::nullopt;
  const std::optional<std::uint64_t> stored = StoredBytes(*header, max_stored);
  // A width or height of 0 stores no rows, so there is no last one to find.
  if (!stored || *stored == 0) return std::nullopt;

  const auto first = std::find_if(chunks.begin(), chunks.end(),
                                  [](const ChunkSpan& c) { return c.type == kChunkIdat; });
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  rows.assign(static_cast<std::size_t>(*stored), 0);
  std::uint64_t made = 0;
  std::optional<LastRow> found;
  bool over = false;  // the stream ended or failed before the last row
  for (auto chunk = first; chunk != chunks.end() && chunk->type == kChunkIdat && !found && !over;
       ++chunk) {
    const ByteSpan data = DataOf(png, *chunk);
    // Feeding single bytes makes the index at which the rows are full the smallest that fills
    // them; larger input would let inflate read on past it.
    for (std::size_t i = 0; i < data.size() && !found && !over; ++i) {
      stream.next_in = const_cast<Bytef*>(data.data() + i);
      stream.avail_in = 1;
      int result = Z_OK;
      // One byte in may give more than one call's room.
      do {
        // Never more than what is left of rows, so surplus in the stream can't write past its end.
        const auto room = static_cast<uInt>(std::min<std::uint64_t>(4096, *stored - made));
        stream.next_out = rows.data() + made;
        stream.avail_out = room;
        result = inflate(&stream, Z_NO_FLUSH);
        made += room - stream.avail_out;
      } while (result == Z_OK && made < *stored && stream.avail_out == 0);
      if (made == *stored) {
        found = LastRow{static_cast<std::size_t>(chunk - chunks.begin()),
                        static_cast<std::uint32_t>(i + 1)};
      } else {
        // Z_BUF_ERROR only means that this byte let inflate make no progress, so the next one is
        // tried; an end of stream or any other error before the rows are full gives up.
        over = result != Z_OK && result != Z_BUF_ERROR;
      }
    }
  }
  inflateEnd(&stream);
  return found;
}

}  // namespace

std::optional<LastRow> FindLastRow(ByteSpan png, std::uint64_t max_stored) {
  Bytes rows;
  return InflateToLastRow(png, max_stored, rows);
}

std::optional<Bytes> CutAtLastRow(ByteSpan png, std::uint64_t max_stored) {
  Bytes rows;
  const std::optional<LastRow> last = InflateToLastRow(png, max_stored, rows);
  if (!last) return std::nullopt;
  const std::vector<ChunkSpan> chunks = Chunks(png);
  std::size_t first = last->chunk;
  while (first > 0 && chunks[first - 1].type == kChunkIdat) --first;
  // Another chunk follows each of these, so they are whole and their stored CRCs can be read. The
  // chunk with the last row is left out: its CRC lies behind that row.
  for (std::size_t i = first; i < last->chunk; ++i) {
    const ChunkSpan& chunk = chunks[i];
    const std::uint32_t crc = CrcOf(png.data() + chunk.offset + 4, 4 + std::size_t{chunk.length});
    if (BigEndian32(png.data() + chunk.offset + 8 + chunk.length) != crc) return std::nullopt;
  }
  Bytes out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(chunks[first].offset));
  // compressBound gives the worst case, so compress has room; it takes size as the room and sets
  // it to the length used, to which the vector is then cut.
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  Bytes deflated(size);
  if (compress(deflated.data(), &size, rows.data(), static_cast<uLong>(rows.size())) != Z_OK) {
    return std::nullopt;
  }
  deflated.resize(size);
  PutChunk(out, kChunkIdat, deflated);
  PutChunk(out, kChunkIend, {});
  return out;
}

}  // namespace dravex::fuzz
