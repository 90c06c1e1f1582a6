// The header of a Photoshop file (PSD, or PSB, its large form), read into
// one plain struct, with the names the kit gives its colour modes and its
// image data's compression.
#pragma once

#include <cstdint>
#include <string>

namespace dravex {

// The colour modes as the file numbers them.
enum PsdMode : std::uint16_t {
  kPsdBitmap = 0,
  kPsdGrayscale = 1,
  kPsdIndexed = 2,
  kPsdRgb = 3,
  kPsdCmyk = 4,
  kPsdMultichannel = 7,
  kPsdDuotone = 8,
  kPsdLab = 9,
};

// The image data's compression as the file numbers it.
enum PsdCompression : std::uint16_t {
  kPsdRaw = 0,
  kPsdPackBits = 1,
  kPsdZip = 2,
  kPsdZipPredicted = 3,
};

struct PsdHeader {
  std::uint16_t version = 0;  // 1 PSD, 2 PSB
  std::uint16_t channels = 0;
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::uint16_t depth = 0;  // bits a channel
  std::uint16_t mode = 0;
  bool big() const { return version == 2; }
};

// "RGB", "Grayscale", "Indexed", ... as Photoshop's Image > Mode menu names
// them; "mode 5" for a number the format does not have.
std::string PsdModeName(std::uint16_t mode);

// "raw", "PackBits", "zip", "zip with prediction"; "compression 7" for a
// number the format does not have.
std::string PsdCompressionName(std::uint16_t compression);

}  // namespace dravex
