// A zip archive's central directory, found from its end record, and one
// entry of it found by name: where its bytes are and what they must come to.
// Every length and offset the archive gives is checked against the
// directory's size and the file before it is used; nothing beyond one
// bounded block is read into memory.
#pragma once

#include <cstdint>
#include <string>

namespace dravex {

class TStream;
struct LoadNotes;

// The archive gives no picture: the notes' archive part (when there are
// notes) says why, and dravex's report is the one of every file it cannot
// read, EInvalidGraphic "Bitmap image is not valid".
[[noreturn]] void RefuseArchive(LoadNotes* notes, const std::string& why);

// One entry as the central directory gives it, its zip64 values taken
// where the directory's own fields say so, and where its data begins (by
// its local header's own name and extra lengths).
struct ZipEntry {
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header = 0;  // offset of its local header
  std::uint64_t data = 0;          // offset of its first data byte
};

// How looking for an entry ended.
enum class ZipFind : std::uint8_t { kFound, kAbsent };

// Finds the entry of this name in the archive that `in` holds whole, its
// data range inside the file; `in`'s position is then anywhere. RefuseArchive
// for an archive that ends before its end record ("it ends before ...") and
// for a directory that is not sound ("its zip directory is not sound: ...").
ZipFind FindZipEntry(TStream& in, const std::string& name, ZipEntry* entry, LoadNotes* notes);

}  // namespace dravex
