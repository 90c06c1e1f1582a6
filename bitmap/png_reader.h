// Reading a PNG template into the 24-bit image the cut uses: every colour
// type and bit depth, interlaced or not, the image data inflated and
// un-filtered a stored row at a time.
#pragma once

#include <cstdint>

#include "bitmap/bitmap.h"
#include "bitmap/png_format.h"

namespace dravex {

class TStream;
struct LoadNotes;

// True when the first `count` bytes begin with the signature.
bool BeginsAsPng(const std::uint8_t* bytes, std::size_t count);

// Reads the PNG file at the stream's first byte. EInvalidGraphic "Bitmap
// image is not valid" for a picture that is not sound (the notes' fault says
// which chunk or which row), or whose 24-bit pixels or two stored rows would
// take more than max_pixel_bytes. Besides the picture, memory holds two
// stored rows and zlib's state; nothing is allocated before the header's
// sizes are checked.
TBitmap LoadPng(TStream& in, std::uint64_t max_pixel_bytes, LoadNotes* notes);

}  // namespace dravex
