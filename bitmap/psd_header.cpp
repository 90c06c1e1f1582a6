/*
 * Maps the colour mode and compression numbers a file declares to display text, falling back to
 * the number itself for values without a name.
 */
#include "bitmap/psd_header.h"

namespace dravex {

// PsdReading::CheckHeader calls this before it refuses unknown modes, so every 16-bit value must
// return text.
std::string PsdModeName(std::uint16_t mode) {
  switch (mode) {
    case kPsdBitmap: return "Bitmap";
    case kPsdGrayscale: return "Grayscale";
    case kPsdIndexed: return "Indexed";
    case kPsdRgb: return "RGB";
    case kPsdCmyk: return "CMYK";
    case kPsdMultichannel: return "Multichannel";
    case kPsdDuotone: return "Duotone";
    case kPsdLab: return "Lab";
    default: return "mode " + std::to_string(mode);
  }
}

std::string PsdCompressionName(std::uint16_t compression) {
  switch (compression) {
    case kPsdRaw: return "raw";
    case kPsdPackBits: return "PackBits";
    case kPsdZip: return "zip";
    case kPsdZipPredicted: return "zip with prediction";
    default: return "compression " + std::to_string(compression);
  }
}

}  // namespace dravex
