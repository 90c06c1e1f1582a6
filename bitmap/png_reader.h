// Reading a PNG template into the 24-bit image the cut uses: every colour
// type and bit depth, interlaced or not, the image data inflated and
// un-filtered a stored row at a time.
#pragma once

#include <cstdint>

#include "bitmap/bitmap.h"

namespace dravex {

class TStream;
struct LoadNotes;

// The PNG signature, the first eight bytes of every PNG file.
inline constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// True when the first `count` bytes begin with the signature.
bool BeginsAsPng(const std::uint8_t* bytes, std::size_t count);

// Reads the PNG file at the stream's first byte. EInvalidGraphic "Bitmap
// image is not valid" for a picture that is not sound (its notes say why),
// or whose 24-bit pixels would take more than max_pixel_bytes.
TBitmap LoadPng(TStream& in, std::uint64_t max_pixel_bytes, LoadNotes* notes);

}  // namespace dravex
