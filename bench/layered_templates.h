// The benchmark's templates as an author's working files: a Photoshop file whose merged picture
// is PackBits, with or without layers beside it, and a Krita archive holding a PNG as its merged
// picture, among the entries Krita writes; laid out by the test support's builders
// (support/psd_builder.h, support/zip_builder.h).
#pragma once

#include <cstdint>
#include <string>

#include "support/bmp_builder.h"
#include "support/files.h"

namespace dravex::bench {

// A PSD file (version 1, RGB, 8 bits a channel) of the picture, its merged image compressed with
// PackBits, and a resolution resource as the writers put one. With `layer_bytes` above 0, as many
// layers of the picture's size as make at least that many bytes of channel data (raw, four
// channels each: transparency, red, green, blue), each of the picture moved a little; with 0, a
// layer and mask section of length 0.
test::Bytes PackBitsPsd(int width, int height, const test::PixelFn& picture,
                        std::uint64_t layer_bytes);

// A Krita archive: the mimetype entry first (stored), then the document's XML, a layer's pixels
// and a thumbnail (deflated), and `merged_png` deflated as mergedimage.png.
test::Bytes KritaArchive(const test::Bytes& merged_png, int width, int height,
                         const test::PixelFn& picture);

}  // namespace dravex::bench
