// Reading the merged picture of a Krita (KRA) or OpenRaster (ORA) file: a
// zip archive whose first entry, mimetype, names the format, and which
// holds the flattened picture as mergedimage.png, read as a PNG template.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bitmap/bitmap.h"

namespace dravex {

class TStream;
struct LoadNotes;

// The first bytes that tell a Krita or OpenRaster archive: its mimetype
// entry's local header (30 bytes), the name "mimetype" (8), then the text,
// "application/x-krita" the longer (19).
inline constexpr std::size_t kArchiveSignatureBytes = 57;

// True when the first `count` bytes are a zip archive's first entry named
// mimetype, stored, holding application/x-krita or image/openraster.
bool BeginsAsLayeredArchive(const std::uint8_t* bytes, std::size_t count);

// Reads the archive at the stream's first byte: mergedimage.png, found by
// the central directory, as LoadPng reads a PNG template. EInvalidGraphic
// "Bitmap image is not valid" for an archive that is not sound or lacks the
// entry, an entry encrypted or of a method other than stored or deflated,
// or one whose bytes differ from the central directory's size or CRC-32;
// the notes' fault (the archive's, else the PNG's) says which.
TBitmap LoadLayeredArchive(TStream& in, std::uint64_t max_pixel_bytes, LoadNotes* notes);

}  // namespace dravex
