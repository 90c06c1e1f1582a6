// Writes the fuzzer's seed corpus: one small file of every kind the loader
// reads, and a few broken ones, so that fuzzing starts from inputs that
// already reach each decoder instead of having to discover the format.
//
//   make_seeds FOLDER        the BMP loader's seeds, FOLDER/*.bmp
//   make_seeds --psd FOLDER  the Photoshop reader's, FOLDER/*.psd
//   make_seeds --archive FOLDER
//                            the Krita and OpenRaster reader's, FOLDER/*.kra
//                            and FOLDER/*.ora
//
// Each seed is loaded again before it is written (a Photoshop or archive
// seed as a template): a good seed must load and convert to the size it declares, a
// broken one must be refused. A seed that
// no longer does what its name says makes the run fail, so the corpus cannot
// quietly stop reaching the decoders.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "support/bmp_builder.h"
#include "support/reports.h"
#include "tests/fuzz/seeds.h"

namespace {

using namespace dravex;  // the format's numbers
using namespace dravex::test;

using dravex::fuzz::Seed;

// `entries` distinct colours, 4 bytes each (3 in a core header's table).
Bytes Palette(int entries, int entry_size = 4) {
  std::vector<Rgb> colours;
  for (int i = 0; i < entries; ++i) {
    colours.push_back({static_cast<std::uint8_t>(i * 5 + 3),
                       static_cast<std::uint8_t>(255 - i * 11), static_cast<std::uint8_t>(i * 37)});
  }
  return ColourTable(colours, entry_size);
}

// Stored rows of `bits` per pixel holding a pattern of the position.
Bytes PatternRows(int bits, int width, int height) {
  auto value = [](int x, int y) {
    return static_cast<std::uint32_t>(x * 7 + y * 13 + 1) * 0x9E3779B1u;
  };
  if (bits <= 8) {
    return IndexRows(width, height, bits, [&](int x, int y) { return value(x, y) >> (32 - bits); });
  }
  return WordRows(width, height, bits / 8, value);
}

Seed Indexed(const std::string& name, int bits, int width, int height, std::uint32_t clr_used = 0) {
  BmpFields f;
  f.bit_count = static_cast<std::uint16_t>(bits);
  f.width = width;
  f.height = height;
  f.clr_used = clr_used;
  f.colour_table = Palette(clr_used != 0 ? static_cast<int>(clr_used) : 1 << bits);
  f.pixels = PatternRows(bits, width, height);
  return {name, BuildBmp(f), width, height};
}

Seed Plain(const std::string& name, int bits, int width, int height, bool top_down = false) {
  BmpFields f;
  f.bit_count = static_cast<std::uint16_t>(bits);
  f.width = width;
  f.height = top_down ? -height : height;
  f.pixels = PatternRows(bits, width, height);
  f.size_image = static_cast<std::uint32_t>(f.pixels.size());
  return {name, BuildBmp(f), width, height};
}

// Bit fields with the masks in the 12-byte block behind a 40-byte header, or
// inside a longer header.
Seed BitFields(const std::string& name, int bits, std::uint32_t header_size,
               const std::array<std::uint32_t, 3>& masks, int width, int height) {
  BmpFields f;
  f.header_size = header_size;
  f.bit_count = static_cast<std::uint16_t>(bits);
  f.compression = kCompressionBitFields;
  f.width = width;
  f.height = height;
  if (header_size == kInfoHeaderSize) {
    f.mask_block = MaskBlock({masks[0], masks[1], masks[2]});
  } else {
    f.header_masks = masks;
  }
  f.pixels = PatternRows(bits, width, height);
  return {name, BuildBmp(f), width, height};
}

Seed RunLength(const std::string& name, bool four_bit, int width, int height, const Bytes& stream) {
  BmpFields f;
  f.bit_count = four_bit ? 4 : 8;
  f.compression = four_bit ? kCompressionRle4 : kCompressionRle8;
  f.width = width;
  f.height = height;
  f.colour_table = Palette(four_bit ? 16 : 256);
  f.pixels = stream;
  f.size_image = static_cast<std::uint32_t>(stream.size());
  return {name, BuildBmp(f), width, height};
}

Seed Core(const std::string& name, int bits, int width, int height) {
  BmpFields f;
  f.header_size = kCoreHeaderSize;
  f.bit_count = static_cast<std::uint16_t>(bits);
  f.width = width;
  f.height = height;
  if (bits <= 8) f.colour_table = Palette(1 << bits, 3);
  f.pixels = PatternRows(bits, width, height);
  return {name, BuildBmp(f), width, height};
}

Seed Broken(const std::string& name, const BmpFields& f) { return {name, BuildBmp(f), 0, 0}; }

std::vector<Seed> AllSeeds() {
  std::vector<Seed> seeds = {
      Indexed("indexed1_9x5", 1, 9, 5),
      Indexed("indexed4_7x5", 4, 7, 5),
      Indexed("indexed8_16x16", 8, 16, 16),
      // Indices past the 20 entries of the table are black.
      Indexed("indexed8_clrused20_6x6", 8, 6, 6, 20),
      Plain("plain16_5x3", 16, 5, 3),
      Plain("plain32_4x4", 32, 4, 4),
      BitFields("bitfields16_565_header40", 16, 40, {0xF800, 0x07E0, 0x001F}, 5, 4),
      BitFields("bitfields32_101010_header40", 32, 40, {0x3FF00000, 0x000FFC00, 0x000003FF}, 3, 3),
      BitFields("bitfields16_555_header108", 16, 108, {0x7C00, 0x03E0, 0x001F}, 6, 2),
      BitFields("bitfields32_header108", 32, 108, {0x00FF0000, 0x0000FF00, 0x000000FF}, 4, 3),
      BitFields("bitfields32_header124", 32, 124, {0xFF000000, 0x00FF0000, 0x0000FF00}, 2, 2),
      // Run, literal of odd length with its pad byte, end of line, delta,
      // run, end of bitmap.
      RunLength("rle8_16x8", false, 16, 8,
                {5, 0x21, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 3, 1, 4, 0x40, 0, 4, 9, 8, 7, 6, 0, 1}),
      RunLength("rle4_15x8", true, 15, 8,
                {6, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 0, 2, 4, 2, 3, 0xAB, 0, 1}),
      Core("core8_8x4", 8, 8, 4),
      Core("core24_5x3", 24, 5, 3),
      Plain("rgb24_bottom_up_7x5", 24, 7, 5),
      Plain("rgb24_top_down_7x5", 24, 7, 5, true),
  };

  // Damaged but still legal: short pixel data, run-length codes that leave
  // the picture or stop in the middle.
  {
    Seed short_pixels = Plain("rgb24_pixels_cut_7x5", 24, 7, 5);
    short_pixels.file.resize(short_pixels.file.size() - 50);
    seeds.push_back(short_pixels);
    seeds.push_back(RunLength("rle8_overruns_no_eob_8x4", false, 8, 4,
                              {255, 7, 0, 2, 200, 1, 3, 9, 0, 2, 0, 255, 7, 7, 0, 9, 1, 2}));
    seeds.push_back(
        RunLength("rle4_overruns_cut_literal_8x4", true, 8, 4,
                  {255, 0x12, 0, 0, 9, 0x34, 0, 2, 255, 0, 5, 0x56, 0, 0, 0, 41, 0x12}));
  }

  BmpFields f;
  f.type = {'G', 'I'};
  seeds.push_back(Broken("broken_magic", f));
  f = {};
  f.planes = 2;
  seeds.push_back(Broken("broken_planes2", f));
  f = {};
  f.header_size = 20;
  seeds.push_back(Broken("broken_header_size20", f));
  f = {};
  f.bit_count = 2;
  seeds.push_back(Broken("broken_bit_count2", f));
  f = {};
  f.width = 0;
  seeds.push_back(Broken("broken_width0", f));
  f = {};
  f.compression = kCompressionJpeg;
  seeds.push_back(Broken("broken_compression4", f));
  f = {};
  f.bit_count = 8;
  f.compression = kCompressionRle8;
  f.height = -2;  // run-length pictures are only stored bottom row first
  f.colour_table = Palette(256);
  f.pixels = {0, 1};
  seeds.push_back(Broken("broken_rle8_top_down", f));
  f = {};
  f.bit_count = 8;
  f.colour_table = Palette(100);  // 256 are declared
  seeds.push_back(Broken("broken_colour_table_cut", f));
  f = {};
  f.clr_used = 0xFFFFFFFF;
  f.colour_table = Palette(4);
  seeds.push_back(Broken("broken_clr_used_huge", f));
  {
    Seed cut = Indexed("broken_info_header_cut", 8, 2, 2);
    cut.file.resize(30);
    cut.width = cut.height = 0;
    seeds.push_back(cut);
  }
  return seeds;
}

// Whether the seed does what its name says; the reason when it does not.
std::string Verify(const Seed& seed, bool as_template) {
  dravex::TBitmap image;
  try {
    dravex::TMemoryStream stream(seed.file.data(), seed.file.size());
    if (as_template) {
      image.LoadTemplateFromStream(stream);
    } else {
      image.LoadFromStream(stream);
    }
    image.SetPixelFormat(dravex::TPixelFormat::pf24bit);
  } catch (const dravex::Exception& error) {
    if (seed.width == 0) return "";
    return "refused: " + ErrorText(error);
  }
  if (seed.width == 0) return "loaded, but it should be refused";
  if (image.Width() != seed.width || image.Height() != seed.height) {
    return "loaded as " + std::to_string(image.Width()) + "x" + std::to_string(image.Height());
  }
  return "";
}

}  // namespace

// What make_seeds writes: the loader's BMP seeds, or one reader's
// templates, by the option that asks for them.
struct SeedKind {
  const char* option;
  std::vector<Seed> (*seeds)();
  const char* extension;  // added to each name; none where the names carry theirs
  bool as_template;
};

constexpr SeedKind kSeedKinds[] = {
    {"", AllSeeds, ".bmp", false},
    {"--psd", dravex::fuzz::PsdSeeds, ".psd", true},
    {"--archive", dravex::fuzz::ArchiveSeeds, "", true},
};

int main(int argc, char** argv) {
  const SeedKind* kind = nullptr;
  for (const SeedKind& candidate : kSeedKinds) {
    const bool plain = *candidate.option == '\0';
    if ((plain && argc == 2) || (!plain && argc == 3 && std::string(argv[1]) == candidate.option)) {
      kind = &candidate;
    }
  }
  if (kind == nullptr) {
    std::fprintf(stderr, "usage: make_seeds [--psd|--archive] FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[argc - 1];
  std::filesystem::create_directories(folder);
  int wrong = 0;
  const std::vector<Seed> seeds = kind->seeds();
  for (const Seed& seed : seeds) {
    const std::string problem = Verify(seed, kind->as_template);
    if (!problem.empty()) {
      std::fprintf(stderr, "seed %s: %s\n", seed.name.c_str(), problem.c_str());
      ++wrong;
    }
    WriteFile((folder / (seed.name + kind->extension)).string(), seed.file);
  }
  std::printf("%zu seeds written to %s\n", seeds.size(), folder.string().c_str());
  return wrong == 0 ? 0 : 1;
}
