// The floor's Photoshop reading: the least a cut of a PSD template must do before it writes the
// pieces.
#pragma once

#include "bench/png_floor.h"

namespace dravex::bench {

// The merged picture of the PSD file (version 1) open for reading on `fd`, when it is RGB of 8
// bits a channel compressed with PackBits: the header is read, the colour mode data, the image
// resources and the layer and mask section are passed by their lengths, and the image data
// section is read in one call, its first three channels unpacked into the picture's BGR rows.
// False for any other kind, or where the file ends or a row's codes run past it.
//
// Skipped, as work a reader must do that a lower bound need not: the resources' meaning (a
// version-info resource saying the file has no merged picture), every channel after the third,
// and any check that a row's codes fill the row or match its byte count; rows are unpacked by
// the simplest loop, one code at a time.
bool ReadPackBitsPsd(int fd, StoredPicture& picture);

}  // namespace dravex::bench
