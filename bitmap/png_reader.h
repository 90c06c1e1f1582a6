// Reading a PNG template into the 24-bit image the cut uses: every colour
// type and bit depth, interlaced or not, the image data inflated and
// un-filtered a stored row at a time.
#pragma once

#include <cstddef>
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
// which chunk or which row), or whose 24-bit pixels would take more than
// max_pixel_bytes, or whose two stored rows more than 32 MiB (or than
// max_pixel_bytes, when it is less). Besides the picture, memory holds those
// two rows and zlib's state, and nothing else that grows with the file;
// nothing is allocated before the header's sizes are checked, and neither
// the picture nor the rows are written before the image data comes, so that
// a file that declares a large picture and holds none costs no more than a
// small one. Past the last row at most 1 MiB is inflated to find the zlib
// stream's end (PngNotes::data_end says how it ended).
TBitmap LoadPng(TStream& in, std::uint64_t max_pixel_bytes, LoadNotes* notes);

}  // namespace dravex
