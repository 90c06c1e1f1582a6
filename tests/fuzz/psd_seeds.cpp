// The Photoshop reader's seeds: small PSD and PSB files of every mode,
// depth and compression it reads, with layers, image resources and a merged
// transparency, and a few it refuses, so that fuzzing starts inside each
// part of the reader.
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/psd_header.h"
#include "support/psd_builder.h"
#include "tests/fuzz/seeds.h"

namespace dravex::fuzz {

namespace {

using namespace dravex::test;

// A plane of `bytes` bytes with runs and changes, for PackBits' two codes.
Bytes Plane(std::size_t bytes, unsigned salt) {
  // Five bytes in every eleven hold the salt and the next six vary, so a packer meets both repeats
  // and literals. With salt 3, bytes 0 to 4 are 3 and byte 5 is (5 * 37 + 3) % 251 = 188.
  Bytes plane(bytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    plane[i] = static_cast<std::uint8_t>(i % 11 < 5 ? salt : (i * 37 + salt) % 251);
  }
  return plane;
}

PsdFile Picture(std::uint16_t mode, std::uint16_t depth, std::uint16_t channels,
                std::uint16_t compression, std::uint16_t version = 1) {
  PsdFile file;
  file.header = {version, channels, 5, 7, depth, mode};  // 7 x 5 pixels
  file.compression = compression;
  // Rows round up to whole bytes: 7 pixels take 1 byte at depth 1, 7 at depth 8 and 14 at depth
  // 16.
  const std::size_t row_bytes = (std::size_t{7} * depth + 7) / 8;
  for (unsigned c = 0; c < channels; ++c) file.planes.push_back(Plane(row_bytes * 5, 40 * c + 3));
  // An indexed picture needs its palette: 256 entries of three bytes.
  if (mode == kPsdIndexed) file.colour_mode_data = Plane(768, 9);
  return file;
}

// Expects the file to load at the size its own header gives.
Seed Good(const std::string& name, const PsdFile& file) {
  return {name, BuildPsd(file), static_cast<int>(file.header.width),
          static_cast<int>(file.header.height)};
}

// Leaves the size at 0 x 0, which marks the seed as one that must be refused.
Seed Broken(const std::string& name, const PsdFile& file) { return {name, BuildPsd(file)}; }

}  // namespace

std::vector<Seed> PsdSeeds() {
  std::vector<Seed> seeds;
  // Indexed by the compression code itself, so the order must follow the codes from raw, 0, to
  // predicted zip, 3.
  const char* const names[] = {"raw", "packbits", "zip", "zip_predicted"};
  for (std::uint16_t compression = kPsdRaw; compression <= kPsdZipPredicted; ++compression) {
    const std::string how = names[compression];
    seeds.push_back(Good("rgb8_" + how, Picture(kPsdRgb, 8, 3, compression)));
    seeds.push_back(Good("rgb16_" + how, Picture(kPsdRgb, 16, 3, compression)));
    seeds.push_back(Good("psb_rgb8_" + how, Picture(kPsdRgb, 8, 3, compression, 2)));
    seeds.push_back(Good("grey8_" + how, Picture(kPsdGrayscale, 8, 1, compression)));
  }
  seeds.push_back(Good("grey16_packbits", Picture(kPsdGrayscale, 16, 1, kPsdPackBits)));
  seeds.push_back(Good("bitmap_packbits", Picture(kPsdBitmap, 1, 1, kPsdPackBits)));
  seeds.push_back(Good("bitmap_raw", Picture(kPsdBitmap, 1, 1, kPsdRaw)));
  PsdFile duotone = Picture(kPsdDuotone, 8, 1, kPsdPackBits);
  duotone.colour_mode_data = Plane(40, 1);
  seeds.push_back(Good("duotone8_packbits", duotone));
  PsdFile indexed = Picture(kPsdIndexed, 8, 1, kPsdPackBits);
  indexed.resources = {{1046, BigEndian16(100), ""}, {1047, BigEndian16(3), "index"}};
  seeds.push_back(Good("indexed_count_transparent", indexed));

  PsdFile merged = Picture(kPsdRgb, 8, 4, kPsdPackBits);
  // A negative count says that the first channel past the colours, here the fourth, is the merged
  // picture's transparency; the positive count of the next seed leaves its extra channels as spot
  // colours.
  merged.layer_count = -3;
  merged.layer_filler = 40;
  merged.resources = {{1005, Plane(16, 2), ""}, {1057, VersionInfo(true), "version"}};
  seeds.push_back(Good("rgba8_merged_transparency", merged));
  PsdFile spot = Picture(kPsdRgb, 16, 5, kPsdZipPredicted, 2);
  spot.layer_count = 2;
  spot.layer_filler = 20;
  seeds.push_back(Good("psb_rgb16_spot_channels", spot));
  PsdFile lr16 = Picture(kPsdRgb, 16, 4, kPsdPackBits);
  // Empty layer info and an empty global mask, then two tagged blocks: Patt, whose 3 bytes are
  // padded to 4, and Lr16, whose 0xFFFE is a layer count of -2.
  lr16.layer_section =
      Bytes{0, 0, 0, 0, 0, 0,   0,   0,   '8', 'B', 'I', 'M', 'P', 'a', 't', 't', 0, 0,    0,
            3, 1, 2, 3, 0, '8', 'B', 'I', 'M', 'L', 'r', '1', '6', 0,   0,   0,   2, 0xFF, 0xFE};
  seeds.push_back(Good("rgba16_lr16", lr16));

  PsdFile not_merged = Picture(kPsdRgb, 8, 3, kPsdPackBits);
  not_merged.resources = {{1057, VersionInfo(false), ""}};
  seeds.push_back(Broken("broken_no_merged_picture", not_merged));
  seeds.push_back(Broken("broken_cmyk", Picture(kPsdCmyk, 8, 4, kPsdPackBits)));
  seeds.push_back(Broken("broken_rgb32", Picture(kPsdRgb, 32, 3, kPsdRaw)));
  PsdFile lying = Picture(kPsdGrayscale, 8, 1, kPsdPackBits);
  // Five row counts of 2, then a run for each row. 0xFA repeats its byte 7 times and fills a row;
  // 0xF9 in the second repeats it 8 times, one past the end.
  lying.image_data =
      Bytes{0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0xFA, 1, 0xF9, 1, 0xFA, 1, 0xFA, 1, 0xFA, 1};
  seeds.push_back(Broken("broken_packbits_past_row", lying));
  Seed cut = Good("broken_cut_in_planes", Picture(kPsdRgb, 8, 3, kPsdZip));
  cut.file.resize(cut.file.size() - 9);
  // Good filled in 7 x 5, but the shortened file must be refused.
  cut.width = cut.height = 0;
  seeds.push_back(cut);
  return seeds;
}

}  // namespace dravex::fuzz
