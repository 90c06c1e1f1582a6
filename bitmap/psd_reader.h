// Reading the merged picture of a Photoshop file (PSD, PSB) into the 24-bit
// image the cut uses: the flattened image that the file's image data
// section holds beside its layers, which are passed over unread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bitmap/bitmap.h"

namespace dravex {

class TStream;
struct LoadNotes;

// True when the first `count` bytes begin with Photoshop's signature,
// "8BPS", whatever version follows.
bool BeginsAsPsd(const std::uint8_t* bytes, std::size_t count);

// Reads the Photoshop file at the stream's first byte. EInvalidGraphic
// "Bitmap image is not valid" for a file that is not sound, of a mode or
// depth the cut does not read, saved without its merged picture, or whose
// 24-bit pixels would take more than max_pixel_bytes; the notes' fault says
// which, and what to do. Memory holds the picture and a bounded buffer, and
// nothing that grows with the layers.
TBitmap LoadPsd(TStream& in, std::uint64_t max_pixel_bytes, LoadNotes* notes);

}  // namespace dravex
