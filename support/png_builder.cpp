/*
 * Assembles PNG files from a list of chunks, adding each one's length and CRC. BuildPng writes the
 * chunks as given, in their order, and checks nothing about them. Rgb8Png runs the whole path: a
 * pixel function becomes rows with filter bytes, zlib packs them, and the result goes into IDAT
 * between IHDR and IEND.
 */
#include "support/png_builder.h"

#include <zlib.h>

#include <stdexcept>

#include "bitmap/be_bytes.h"

namespace dravex::test {
namespace {

void PutBigEndian(Bytes& out, std::uint32_t v) {
  // Grows first and takes the pointer afterwards, because resize may move the bytes.
  out.resize(out.size() + 4);
  PutBigEndian32(out.data() + out.size() - 4, v);
}

}  // namespace

Bytes BuildPng(const std::vector<PngChunk>& chunks, const Bytes& signature) {
  Bytes out = signature.empty() ? Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'} : signature;
  for (const PngChunk& chunk : chunks) {
    PutBigEndian(out, static_cast<std::uint32_t>(chunk.data.size()));
    // The CRC covers type and data but not the length, so it starts here. The length in turn
    // counts the data alone.
    const std::size_t start = out.size();
    out.insert(out.end(), chunk.type.begin(), chunk.type.end());
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    // Flipping one bit makes the stored CRC differ whatever its value.
    if (chunk.bad_crc) crc ^= 1;
    PutBigEndian(out, static_cast<std::uint32_t>(crc));
  }
  return out;
}

PngChunk Ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
              std::uint8_t colour_type, std::uint8_t interlace) {
  PngChunk chunk{"IHDR", {}};
  PutBigEndian(chunk.data, width);
  PutBigEndian(chunk.data, height);
  // The two zeros are the compression and filter methods, the only values PNG defines.
  chunk.data.insert(chunk.data.end(), {bit_depth, colour_type, 0, 0, interlace});
  return chunk;
}

Bytes StoredRows(int height, const RowBytes& row) {
  Bytes out;
  for (int y = 0; y < height; ++y) {
    out.push_back(0);
    const Bytes bytes = row(y);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

Bytes Deflated(const Bytes& bytes) {
  // `size` goes in as the room available, the worst case for this input, and comes back as the
  // length used.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  Bytes out(size);
  if (compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK) {
    throw std::runtime_error("compress failed");
  }
  out.resize(size);
  return out;
}

Bytes Rgb8Png(int width, int height, const PixelFn& pixel, const std::vector<PngChunk>& before) {
  std::vector<PngChunk> chunks{
      Ihdr(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 8, 2)};
  // These stand between IHDR and IDAT, where a chunk such as PLTE has to be.
  chunks.insert(chunks.end(), before.begin(), before.end());
  chunks.push_back({"IDAT", Deflated(StoredRows(height, [&](int y) {
                      Bytes row;
                      for (int x = 0; x < width; ++x) {
                        const Rgb c = pixel(x, y);
                        row.push_back(c.r);
                        row.push_back(c.g);
                        row.push_back(c.b);
                      }
                      return row;
                    }))});
  chunks.push_back({"IEND", {}});
  return BuildPng(chunks);
}

}  // namespace dravex::test
