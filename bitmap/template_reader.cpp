// Reading a template by its first bytes: the one place that names every
// reader. A new format adds its row to kReaders, its own files, and its
// part of the notes (bitmap/load_notes.h).
#include <cstddef>
#include <cstdint>
#include <new>

#include "bitmap/archive_reader.h"
#include "bitmap/bitmap.h"
#include "bitmap/bmp_format.h"
#include "bitmap/bmp_reader.h"
#include "bitmap/png_reader.h"
#include "bitmap/psd_reader.h"
#include "platform/errors.h"
#include "platform/file_stream.h"

namespace dravex {

namespace {

// A reader known by the first bytes of its files.
struct TemplateReader {
  bool (*begins)(const std::uint8_t* bytes, std::size_t count);
  TBitmap (*load)(TStream& in, std::uint64_t max_pixel_bytes, LoadNotes* notes);
};

// Every reader but BMP's, which reads every other file: a BMP is known by
// its first two bytes, but a file that is no BMP at all gets the BMP
// reader's words for what it is not.
constexpr TemplateReader kReaders[] = {
    {BeginsAsPng, LoadPng},
    {BeginsAsPsd, LoadPsd},
    {BeginsAsLayeredArchive, LoadLayeredArchive},
};
// The first bytes a reader is shown: enough for the longest signature.
constexpr std::size_t kFirstBytes = kArchiveSignatureBytes;

// The picture a reader makes. The decoders' own tables and buffers: the
// loader is where memory ran out.
template <class Reader>
TBitmap Read(const Reader& reader) {
  try {
    return reader();
  } catch (const std::bad_alloc&) {
    Raise<EOutOfResources>(kOutOfSystemResources);
  }
}

}  // namespace

void TBitmap::LoadFromStream(TStream& stream, std::uint64_t max_pixel_bytes, LoadNotes* notes) {
  *this = Read([&] { return LoadBmp(stream, max_pixel_bytes, notes); });
}

void TBitmap::LoadFromFile(const std::string& path, std::uint64_t max_pixel_bytes,
                           LoadNotes* notes) {
  TFileStream file(path, FileMode::kOpenRead);
  LoadFromStream(file, max_pixel_bytes, notes);
}

void TBitmap::LoadTemplateFromStream(TStream& stream, std::uint64_t max_pixel_bytes,
                                     LoadNotes* notes) {
  std::uint8_t first[kFirstBytes];
  const std::size_t count = stream.Read(first, sizeof first);
  stream.Rewind();
  // A file too short for a BMP's file header keeps the read error of one.
  if (stream.Size() >= kFileHeaderSize) {
    for (const TemplateReader& reader : kReaders) {
      if (!reader.begins(first, count)) continue;
      *this = Read([&] { return reader.load(stream, max_pixel_bytes, notes); });
      return;
    }
  }
  LoadFromStream(stream, max_pixel_bytes, notes);
}

void TBitmap::LoadTemplateFromFile(const std::string& path, std::uint64_t max_pixel_bytes,
                                   LoadNotes* notes) {
  TFileStream file(path, FileMode::kOpenRead);
  LoadTemplateFromStream(file, max_pixel_bytes, notes);
}

}  // namespace dravex
