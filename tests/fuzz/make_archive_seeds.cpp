// Writes the archive fuzzer's seed corpus: Krita and OpenRaster archives of
// every layout the archive reader reads, and a few broken ones, built by the
// test support's zip builder, so that fuzzing starts inside the central
// directory and the merged picture instead of at the zip format's door.
//
//   make_archive_seeds FOLDER
//
// Each seed is loaded as a template before it is written: a good seed must
// load to the size it declares, a broken one must be refused. A seed that
// no longer does what its name says makes the run fail.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "support/png_builder.h"
#include "support/reports.h"
#include "support/zip_builder.h"

namespace {

using namespace dravex::test;

struct Seed {
  std::string name;  // with its extension
  Bytes file;
  // The size it loads as; 0 x 0 for a seed that must be refused.
  int width = 0, height = 0;
};

Bytes Picture(int width, int height) {
  return Rgb8Png(width, height, [](int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 5),
               static_cast<std::uint8_t>(x ^ y)};
  });
}

const std::string kKrita = "application/x-krita";
const std::string kOpenRaster = "image/openraster";

std::vector<Seed> AllSeeds() {
  const Bytes small = Picture(4, 3);
  std::vector<Seed> seeds;
  auto add = [&](const std::string& name, const ZipSpec& spec, int width, int height) {
    seeds.push_back({name, BuildZip(spec).file, width, height});
  };
  add("krita_stored.kra", LayeredArchive(kKrita, small, 0), 4, 3);
  add("krita_deflated.kra", LayeredArchive(kKrita, small, 8), 4, 3);
  add("openraster_stored.ora", LayeredArchive(kOpenRaster, small, 0), 4, 3);
  add("openraster_deflated.ora", LayeredArchive(kOpenRaster, small, 8), 4, 3);
  add("krita_larger.kra", LayeredArchive(kKrita, Picture(40, 30), 8), 40, 30);
  {
    ZipSpec spec = LayeredArchive(kKrita, small, 8);
    spec.members[2].zip64 = true;
    add("krita_zip64_entry.kra", spec, 4, 3);
    spec.zip64_end = true;
    add("krita_zip64_both.kra", spec, 4, 3);
  }
  {
    ZipSpec spec = LayeredArchive(kOpenRaster, small, 0);
    spec.zip64_end = true;
    spec.comment = {'s', 'e', 'e', 'd'};
    add("openraster_zip64_end.ora", spec, 4, 3);
  }
  {
    ZipSpec spec = LayeredArchive(kKrita, small, 8);
    spec.members[2].crc32 = 1;
    add("broken_crc.kra", spec, 0, 0);
  }
  {
    ZipSpec spec = LayeredArchive(kKrita, small, 8);
    spec.members[2].uncompressed_size = small.size() - 1;
    add("broken_inflates_past.kra", spec, 0, 0);
  }
  {
    ZipSpec spec = LayeredArchive(kKrita, small, 0);
    spec.members[2].method = 14;
    add("broken_method.kra", spec, 0, 0);
  }
  {
    ZipSpec spec = LayeredArchive(kOpenRaster, small, 8);
    spec.members[2].flags = 1;
    add("broken_encrypted.ora", spec, 0, 0);
  }
  {
    ZipSpec spec = LayeredArchive(kKrita, small, 8);
    spec.members[2].name = "mergedimage.jpg";
    add("broken_no_merged.kra", spec, 0, 0);
  }
  {
    Bytes png = small;
    png[29] ^= 1;  // the IHDR chunk's CRC
    add("broken_png_inside.kra", LayeredArchive(kKrita, png, 8), 0, 0);
  }
  {
    ZipLayout layout = BuildZip(LayeredArchive(kKrita, small, 8));
    Bytes file = layout.file;
    file[layout.end_record + 16] ^= 0x40;  // the directory's offset
    seeds.push_back({"broken_directory_offset.kra", file, 0, 0});
    file = layout.file;
    file.resize(layout.end_record + 10);
    seeds.push_back({"broken_cut_short.kra", file, 0, 0});
  }
  return seeds;
}

// Whether the seed does what its name says; the reason when it does not.
std::string Verify(const Seed& seed) {
  dravex::TBitmap image;
  try {
    dravex::TMemoryStream stream(seed.file.data(), seed.file.size());
    image.LoadTemplateFromStream(stream);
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

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_archive_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  int wrong = 0;
  const std::vector<Seed> seeds = AllSeeds();
  for (const Seed& seed : seeds) {
    const std::string problem = Verify(seed);
    if (!problem.empty()) {
      std::fprintf(stderr, "seed %s: %s\n", seed.name.c_str(), problem.c_str());
      ++wrong;
    }
    WriteFile((folder / seed.name).string(), seed.file);
  }
  std::printf("%zu seeds written to %s\n", seeds.size(), folder.string().c_str());
  return wrong == 0 ? 0 : 1;
}
