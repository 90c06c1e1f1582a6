// PNG files built chunk by chunk, each as a test wants it: sound, or with
// the one fault a case is about.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/files.h"

namespace dravex::test {

struct PngChunk {
  std::string type;  // four letters
  Bytes data;
  bool bad_crc = false;  // the stored CRC one off
};

// The signature (or `signature`, for a damaged one), then each chunk with
// its length and CRC.
Bytes BuildPng(const std::vector<PngChunk>& chunks, const Bytes& signature = {});

PngChunk Ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
              std::uint8_t colour_type, std::uint8_t interlace = 0);

// Stored rows of a picture not interlaced: each row is filter byte 0 and the
// bytes `row(y)` gives, `row_bytes` of them.
using RowBytes = std::function<Bytes(int y)>;
Bytes StoredRows(int height, const RowBytes& row);

// zlib's stream of the bytes.
Bytes Deflated(const Bytes& bytes);

// A whole sound PNG of width x height at 8-bit RGB, every pixel `pixel(x,
// y)`, with `before` chunks ahead of the image data.
Bytes Rgb8Png(int width, int height, const PixelFn& pixel,
              const std::vector<PngChunk>& before = {});

}  // namespace dravex::test
