// The loader's fuzz target: arbitrary bytes are loaded as a template and
// converted to 24 bits, and every row of the result is read whole, so that a
// sanitizer sees any row that is not really there. Refusing the bytes with
// one of the tool's own errors is a fine outcome; any other exception, a
// crash, a leak or undefined behaviour is a finding.
//
// Built with DRAVEX_FUZZ_TEMPLATES the bytes go through the template's
// loading, which reads a file by its first bytes: the PNG reader's target,
// seeded with the PngSuite, the Photoshop reader's (psd_fuzzer), seeded by
// make_seeds --psd, and the Krita and OpenRaster reader's, seeded with
// archives built byte by byte (archive_seeds.cpp). Without it they go
// to the BMP loader alone, so that no fuzzing time of that target is spent
// on PNG.
// A mutation seldom leaves a chunk's CRC right, and the reader refuses a
// chunk whose CRC is wrong before it looks inside: so the PNG target first
// puts every CRC right in a PNG input whose last byte is even, and fuzzing
// reaches what the chunks hold; inputs with an odd last byte keep their
// CRCs, so that the checks of them are fuzzed too. So too in an archive
// whose merged picture is stored: its PNG's CRCs and the entry's CRC-32.
//
// Built with -fsanitize=fuzzer this is the libFuzzer target. Built with
// DRAVEX_FUZZ_REPLAY (any compiler) it gets a main of its own that runs the
// target once on every file named, so that a build without libFuzzer can
// replay the seed corpus and any reproducer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bitmap/bitmap.h"
#include "bitmap/load_notes.h"
#ifdef DRAVEX_FUZZ_TEMPLATES
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "bitmap/archive_reader.h"
#include "bitmap/le_bytes.h"
#include "bitmap/png_reader.h"
#include "bitmap/zip_directory.h"
#include "bitmap/zip_format.h"
#include "tests/fuzz/png_chunks.h"
#endif
#include "platform/errors.h"
#include "platform/stream.h"

namespace {

// Far below the tool's cap: a header may declare a picture the file has no
// bytes for, and every declared pixel is still decoded.
constexpr std::uint64_t kFuzzMaxPixelBytes = DRAVEX_FUZZ_MAX_PIXEL_BYTES;

// The loading under test, with the target's cap and, for check's sake,
// with or without notes.
void Load(dravex::TBitmap& image, dravex::TStream& stream, dravex::LoadNotes* notes = nullptr) {
#ifdef DRAVEX_FUZZ_TEMPLATES
  image.LoadTemplateFromStream(stream, kFuzzMaxPixelBytes, notes);
#else
  image.LoadFromStream(stream, kFuzzMaxPixelBytes, notes);
#endif
}

#ifdef DRAVEX_FUZZ_TEMPLATES
// The archive's stored merged picture with every CRC of its PNG put right,
// and the entry's CRC-32 in its central record with them. Any other
// archive comes back unchanged.
void RightArchiveCrcs(std::vector<std::uint8_t>& file) {
  dravex::ZipEntry entry;
  try {
    dravex::TMemoryStream stream(file.data(), file.size());
    if (dravex::FindZipEntry(stream, "mergedimage.png", &entry, nullptr) != dravex::ZipFind::kFound)
      return;
  } catch (const dravex::Exception&) {
    return;
  }
  if (entry.method != dravex::kZipStored || entry.compressed_size != entry.uncompressed_size)
    return;
  // FindZipEntry found the data inside the file, the record too.
  const auto first = file.begin() + static_cast<std::ptrdiff_t>(entry.data);
  const auto last = first + static_cast<std::ptrdiff_t>(entry.compressed_size);
  std::vector<std::uint8_t> png(first, last);
  dravex::fuzz::RightEveryCrc(png);
  std::copy(png.begin(), png.end(), first);
  const auto crc = static_cast<std::uint32_t>(crc32(0, png.data(), static_cast<uInt>(png.size())));
  dravex::PutU32(file.data() + entry.record + 16, crc);
}
#endif

// Folding every byte into a value that is stored where the compiler cannot
// drop it keeps the reads of the rows from being optimised away.
volatile std::uint8_t g_sink;

// A broken promise of the image's own interface: a finding, made visible as
// a crash so that libFuzzer keeps the input.
void Check(bool holds) {
  if (!holds) __builtin_trap();
}

// Every row of a loaded image, read whole. Nothing here may fail: an
// exception escaping from it ends the run as a finding.
void ReadEveryRow(const dravex::TBitmap& image) {
  if (image.Empty()) {
    Check(image.Width() == 0 && image.Height() == 0);
    return;
  }
  Check(image.Width() > 0 && image.Height() > 0);
  Check(image.PixelFormat() == dravex::TPixelFormat::pf24bit);
  Check(image.Stride() == dravex::RowStride(static_cast<std::uint64_t>(image.Width()), 24));
  const std::size_t row_bytes = static_cast<std::size_t>(image.Width()) * 3;
  std::uint8_t fold = 0;
  for (std::int32_t row = 0; row < image.Height(); ++row) {
    const std::uint8_t* line = image.ScanLine(row);
    for (std::size_t i = 0; i < row_bytes; ++i) fold = static_cast<std::uint8_t>(fold ^ line[i]);
  }
  g_sink = fold;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef DRAVEX_FUZZ_TEMPLATES
  std::vector<std::uint8_t> righted;
  if (size > 0 && data[size - 1] % 2 == 0 && dravex::BeginsAsPng(data, size)) {
    righted.assign(data, data + size);
    dravex::fuzz::RightEveryCrc(righted);
    data = righted.data();
  } else if (size > 0 && data[size - 1] % 2 == 0 && dravex::BeginsAsLayeredArchive(data, size)) {
    righted.assign(data, data + size);
    RightArchiveCrcs(righted);
    data = righted.data();
  }
#endif
  dravex::TBitmap image;
  try {
    dravex::TMemoryStream stream(data, size);
    Load(image, stream);
    image.SetPixelFormat(dravex::TPixelFormat::pf24bit);
  } catch (const dravex::Exception&) {
    // The tool reports these to the user: refusing bad bytes is correct.
    return 0;
  }
  ReadEveryRow(image);
  // The same bytes with notes for check: the same picture, and every record
  // inside it.
  dravex::TBitmap noted;
  dravex::LoadNotes notes;
  dravex::TMemoryStream again(data, size);
  Load(noted, again, &notes);
  Check(noted.Width() == image.Width() && noted.Height() == image.Height());
  const std::size_t row_bytes = static_cast<std::size_t>(image.Width()) * 3;
  std::uint8_t fold = 0;
  for (std::int32_t row = 0; row < image.Height(); ++row) {
    Check(std::memcmp(noted.ScanLine(row), image.ScanLine(row), row_bytes) == 0);
    for (std::int32_t x = 0; x < image.Width(); ++x) {
      fold = static_cast<std::uint8_t>(
          fold ^ notes.bmp.Unset(x, row) ^ notes.past_table.Test(x, row) ^
          notes.not_opaque.Test(x, row) ^ notes.bmp.missing_pixels.Test(x, row));
    }
  }
  g_sink = fold;
  return 0;
}

#ifdef DRAVEX_FUZZ_REPLAY
#include "tests/fuzz/replay_input.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const auto bytes = dravex::fuzz::ReplayInput(argv[i]);
    if (!bytes) return 2;
    LLVMFuzzerTestOneInput(bytes->data(), bytes->size());
  }
  std::printf("replayed %d inputs\n", argc - 1);
  return 0;
}
#endif
