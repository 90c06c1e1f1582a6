// Reading a BMP file of any kind the tool accepts.
#pragma once

#include <cstdint>

#include "bitmap/bitmap.h"

namespace dravex {

class TStream;
struct LoadNotes;

// Reads the BMP file at the stream's position into a 24-bit image, as
// TBitmap::LoadFromStream says; an empty file is an empty image. With
// notes, clears them whole first and records the headers and what the
// picture hides (the common fields and the BMP part of bitmap/load_notes.h).
TBitmap LoadBmp(TStream& in, std::uint64_t max_pixel_bytes, LoadNotes* notes);

}  // namespace dravex
