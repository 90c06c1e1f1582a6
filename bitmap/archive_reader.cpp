/*
 * Tells a layered picture archive by its opening bytes and decodes the flattened picture it
 * carries. The quick test and the loader both rest on KindOf, so they judge the same bytes alike.
 * The loader then looks the picture up in the zip directory, rules on its encryption, method and
 * sizes, and has LoadPng read it through a ZipEntryStream.
 */
#include "bitmap/archive_reader.h"

#include <cstring>
#include <string>

#include "bitmap/le_bytes.h"
#include "bitmap/load_notes.h"
#include "bitmap/png_reader.h"
#include "bitmap/zip_directory.h"
#include "bitmap/zip_entry_stream.h"
#include "bitmap/zip_format.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace dravex {

namespace {

// The mimetype entry's name and where its text stands: right behind its
// local header and name, no extra field between.
constexpr char kMimetypeName[] = "mimetype";
// Less the closing zero byte that sizeof counts: 9 - 1 = 8.
constexpr std::size_t kMimetypeNameSize = sizeof kMimetypeName - 1;
constexpr std::size_t kMimetypeText = kZipLocalHeaderSize + kMimetypeNameSize;

struct LayeredKind {
  const char* mimetype;
  ArchiveKind kind;
};
constexpr LayeredKind kLayeredKinds[] = {
    {"application/x-krita", ArchiveKind::kKrita},
    {"image/openraster", ArchiveKind::kOpenRaster},
};
// 38 + 19 = 57. The loader reads only this many bytes, so a longer text in the table needs a
// larger constant.
static_assert(kMimetypeText + sizeof "application/x-krita" - 1 == kArchiveSignatureBytes);

// The entry both formats keep the flattened picture in.
constexpr char kMergedName[] = "mergedimage.png";

// The kind the first bytes name; none for any other file.
const LayeredKind* KindOf(const std::uint8_t* bytes, std::size_t count) {
  // Covers every fixed offset read below; the text behind byte 38 is measured for each kind.
  if (count < kMimetypeText) return nullptr;
  if (LittleEndian<4>(bytes) != kZipLocalSignature) return nullptr;
  if (LittleEndian<2>(bytes + 8) != kZipStored) return nullptr;
  // An extra field would push the text away from byte 38, so its length must be 0.
  if (LittleEndian<2>(bytes + 26) != kMimetypeNameSize || LittleEndian<2>(bytes + 28) != 0)
    return nullptr;
  if (std::memcmp(bytes + kZipLocalHeaderSize, kMimetypeName, kMimetypeNameSize) != 0)
    return nullptr;
  for (const LayeredKind& kind : kLayeredKinds) {
    const std::size_t size = std::strlen(kind.mimetype);
    // The count is at least 38 here, so the subtraction cannot wrap. Only a prefix is compared:
    // image/openraster, 16 bytes, matches from 54 bytes on.
    if (count - kMimetypeText >= size &&
        std::memcmp(bytes + kMimetypeText, kind.mimetype, size) == 0)
      return &kind;
  }
  return nullptr;
}

}  // namespace

bool BeginsAsLayeredArchive(const std::uint8_t* bytes, std::size_t count) {
  return KindOf(bytes, count) != nullptr;
}

TBitmap LoadLayeredArchive(TStream& in, std::uint64_t max_pixel_bytes, LoadNotes* notes) {
  std::uint8_t first[kArchiveSignatureBytes] = {};
  const std::size_t count = in.Read(first, sizeof first);
  const LayeredKind* kind = KindOf(first, count);
  // Filled in before the first refusal, so that a failed load still leaves an archive record.
  if (notes != nullptr) {
    notes->archive.emplace();
    if (kind != nullptr) notes->archive->kind = kind->kind;
  }
  if (kind == nullptr)
    RefuseArchive(notes, "its first entry is no mimetype of Krita or OpenRaster");

  ZipEntry entry;
  if (FindZipEntry(in, kMergedName, &entry, notes) == ZipFind::kAbsent)
    RefuseArchive(notes, "holds no merged picture: save it again from Krita, or export a PNG");
  if ((entry.flags & kZipFlagEncrypted) != 0 || entry.method == kZipAes)
    RefuseArchive(notes, "its merged picture is encrypted");
  if (entry.method != kZipStored && entry.method != kZipDeflated) {
    RefuseArchive(notes, "its merged picture is compressed by method " +
                             ZipMethodName(entry.method) + ", which the cut does not read");
  }
  // Stored data is not compressed, so both sizes must agree.
  if (entry.method == kZipStored && entry.compressed_size != entry.uncompressed_size) {
    RefuseArchive(notes, "its zip directory is not sound: its merged picture is stored, and its " +
                             std::to_string(entry.compressed_size) + " bytes are said to be " +
                             std::to_string(entry.uncompressed_size));
  }

  ZipEntryStream merged(in, entry, notes);
  TBitmap image = LoadPng(merged, max_pixel_bytes, notes);
  // Comes after LoadPng has read the entry; if it raises, the decoded image is dropped.
  merged.Finish();
  return image;
}

}  // namespace dravex
