// The archive reader's seeds: Krita and OpenRaster archives of every layout
// the reader reads, and a few broken ones, so that fuzzing starts inside the
// central directory and the merged picture instead of at the zip format's
// door. Each name carries its extension.
#include <cstdint>
#include <string>
#include <vector>

#include "support/png_builder.h"
#include "support/zip_builder.h"
#include "tests/fuzz/seeds.h"

namespace dravex::fuzz {

namespace {

using namespace dravex::test;

// The pattern depends only on x and y, so the seeds come out the same on each run; red wraps from
// x = 29, where 261 becomes 5.
Bytes Picture(int width, int height) {
  return Rgb8Png(width, height, [](int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 5),
               static_cast<std::uint8_t>(x ^ y)};
  });
}

const std::string kKrita = "application/x-krita";
const std::string kOpenRaster = "image/openraster";

}  // namespace

std::vector<Seed> ArchiveSeeds() {
  const Bytes small = Picture(4, 3);
  std::vector<Seed> seeds;
  auto add = [&](const std::string& name, const ZipSpec& spec, int width, int height) {
    // The archive is built here and only its bytes are kept, so a spec can be changed and added
    // again. The size is the picture's own, or 0 x 0 for the broken seeds.
    seeds.push_back({name, BuildZip(spec).file, width, height});
  };
  add("krita_stored.kra", LayeredArchive(kKrita, small, 0), 4, 3);
  add("krita_deflated.kra", LayeredArchive(kKrita, small, 8), 4, 3);
  add("openraster_stored.ora", LayeredArchive(kOpenRaster, small, 0), 4, 3);
  add("openraster_deflated.ora", LayeredArchive(kOpenRaster, small, 8), 4, 3);
  add("krita_larger.kra", LayeredArchive(kKrita, Picture(40, 30), 8), 40, 30);
  {
    ZipSpec spec = LayeredArchive(kKrita, small, 8);
    // Member 2 is the merged picture; these edits rely on the order in which LayeredArchive lists
    // its members.
    spec.members[2].zip64 = true;
    add("krita_zip64_entry.kra", spec, 4, 3);
    // The entry's zip64 flag is still set, so this seed has both forms.
    spec.zip64_end = true;
    add("krita_zip64_both.kra", spec, 4, 3);
  }
  {
    ZipSpec spec = LayeredArchive(kOpenRaster, small, 0);
    spec.zip64_end = true;
    // Four comment bytes follow the 22-byte end record, which thus starts 26 bytes before the
    // file's end.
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
    // One byte less than the PNG's length, so the deflated data yields more than the entry
    // declares.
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
    // Bit 0 of a zip entry's flags marks it as encrypted.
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
    // Signature 8, length 4, type 4 and data 13 put the CRC's first byte at 29.
    png[29] ^= 1;  // the IHDR chunk's CRC
    add("broken_png_inside.kra", LayeredArchive(kKrita, png, 8), 0, 0);
  }
  {
    ZipLayout layout = BuildZip(LayeredArchive(kKrita, small, 8));
    Bytes file = layout.file;
    // Flipping this bit of the low byte moves the offset by 64.
    file[layout.end_record + 16] ^= 0x40;  // the directory's offset
    seeds.push_back({"broken_directory_offset.kra", file, 0, 0});
    // Starts again from the intact bytes, so the cut is the only damage.
    file = layout.file;
    // Leaves 10 of the end record's 22 bytes.
    file.resize(layout.end_record + 10);
    seeds.push_back({"broken_cut_short.kra", file, 0, 0});
  }
  return seeds;
}

}  // namespace dravex::fuzz
