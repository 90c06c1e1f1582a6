// The floor's reading of a Krita or OpenRaster archive: the least a cut of one must do before it
// writes the pieces.
#pragma once

#include "bench/png_floor.h"

namespace dravex::bench {

// The picture of the archive's mergedimage.png, for the archive open for reading on `fd`: the
// end record is read from the file's last 22 bytes (an archive without a comment), the central
// directory in one call, and the entry's bytes are inflated (or, stored, read) in blocks into
// ReadRgbPng, as the PNG floor reads a file. False where that entry is missing or not an 8-bit
// RGB PNG, or where the archive ends early.
//
// Skipped, as work a reader must do that a lower bound need not: the mimetype entry, the CRC-32
// and the sizes of the inflated bytes, zip64 records, and every check of the entry's local
// header but its name's and extra field's lengths.
bool ReadArchivePng(int fd, StoredPicture& picture);

}  // namespace dravex::bench
