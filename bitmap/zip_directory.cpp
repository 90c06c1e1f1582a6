/*
 * Finds one named entry in a zip archive and works out where its data lies. The search starts from
 * the back: ReadEnd locates the end record and, where fields are escaped, ReadZip64End supplies
 * the 64-bit values. FindZipEntry then walks the central directory from the offset they give,
 * TakeZip64Extra fills in a matching entry's escaped fields, and FindData confirms the match at
 * the local header. A failed check raises through RefuseArchive, so the code behind a check can
 * rely on it. The helpers share the stream's position, and FindData moves it, so the walk cannot
 * go on after a match.
 */
#include "bitmap/zip_directory.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bitmap/le_bytes.h"
#include "bitmap/load_notes.h"
#include "bitmap/zip_format.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace dravex {

void RefuseArchive(LoadNotes* notes, const std::string& why) {
  // Stored before the raise, since nothing after it runs; notes whose archive part is not set are
  // left as they are.
  if (notes != nullptr && notes->archive) notes->archive->fault = why;
  Raise<EInvalidGraphic>(kInvalidBitmap);
}

// Method 93 gives "93 (Zstandard)"; a number without a name in the table gives the bare number, so
// 8 gives "8".
std::string ZipMethodName(std::uint16_t method) {
  const char* name = nullptr;
  switch (method) {
    case 9: name = "Deflate64"; break;
    case 12: name = "bzip2"; break;
    case 14: name = "LZMA"; break;
    case 93: name = "Zstandard"; break;
    case 95: name = "XZ"; break;
    case 98: name = "PPMd"; break;
    default: break;
  }
  std::string text = std::to_string(method);
  if (name != nullptr) text += std::string(" (") + name + ")";
  return text;
}

namespace {

[[noreturn]] void NotSound(LoadNotes* notes, const std::string& what) {
  RefuseArchive(notes, "its zip directory is not sound: " + what);
}

std::uint64_t LittleEndian64(const std::uint8_t* p) {
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  return std::uint64_t{LittleEndian<4>(p)} | (std::uint64_t{LittleEndian<4>(p + 4)} << 32);
}

// True when `count` bytes at `offset` lie inside `size` bytes.
bool Inside(std::uint64_t size, std::uint64_t offset, std::uint64_t count) {
  // Subtracts instead of adding offset and count, as that sum could wrap for values near the
  // 64-bit limit. With size 100 and offset 90, a count of 10 passes and 11 fails.
  return offset <= size && size - offset >= count;
}

// Places the stream at `offset`, which lies inside it: the stream reads
// forward only, so from its first byte.
void SeekFromStart(TStream& in, std::uint64_t offset) {
  in.Rewind();
  in.Skip(offset);
}

// The central directory as the end records give it.
struct Directory {
  std::uint64_t records = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  // Where the end records begin: the directory ends there or before.
  std::uint64_t end = 0;
};

// The zip64 end record, found by its locator right before the end record
// at `end_record`, for the fields the end record left as escapes.
void ReadZip64End(TStream& in, std::uint64_t end_record, bool escaped[3], Directory* directory,
                  LoadNotes* notes) {
  // Keeps the subtractions below from wrapping when the end record lies too near the file's start
  // to have a locator before it.
  if (end_record < kZip64LocatorSize)
    NotSound(notes, "its end record asks for zip64 records, and no zip64 locator is before it");
  std::uint8_t locator[kZip64LocatorSize];
  SeekFromStart(in, end_record - kZip64LocatorSize);
  in.ReadBuffer(locator, sizeof locator);
  if (LittleEndian<4>(locator) != kZip64LocatorSignature)
    NotSound(notes, "its end record asks for zip64 records, and no zip64 locator is before it");
  const std::uint64_t at = LittleEndian64(locator + 8);
  const std::uint64_t before = end_record - kZip64LocatorSize;
  // The bytes ahead of the locator serve as the size here, so the zip64 record must end at or
  // before the locator.
  if (!Inside(before, at, kZip64EndRecordSize))
    NotSound(notes, "its zip64 locator puts the zip64 end record at byte " + std::to_string(at) +
                        ", past the locator");
  std::uint8_t record[kZip64EndRecordSize];
  SeekFromStart(in, at);
  in.ReadBuffer(record, sizeof record);
  if (LittleEndian<4>(record) != kZip64EndSignature)
    NotSound(notes, "no zip64 end record is at byte " + std::to_string(at) +
                        ", where its zip64 locator says");
  // Only an archive on a single disk passes: both disk numbers are zero, and this disk's record
  // count equals the total.
  if (LittleEndian<4>(record + 16) != 0 || LittleEndian<4>(record + 20) != 0 ||
      LittleEndian64(record + 24) != LittleEndian64(record + 32))
    NotSound(notes, "it spans several disks");
  // A field that was not escaped keeps the end record's value; the zip64 copy of it is not
  // compared.
  if (escaped[0]) directory->records = LittleEndian64(record + 32);
  if (escaped[1]) directory->size = LittleEndian64(record + 40);
  if (escaped[2]) directory->offset = LittleEndian64(record + 48);
  // The directory now has to end before the zip64 record, so ReadEnd's bounds checks run against
  // this smaller limit.
  directory->end = at;
}

// The end record, searched backwards over the file's last bytes (in one
// block, as long as the longest comment allows), and the zip64 end record
// where it asks for one.
Directory ReadEnd(TStream& in, LoadNotes* notes) {
  const std::uint64_t file = in.Size();
  const std::size_t tail =
      static_cast<std::size_t>(std::min<std::uint64_t>(file, kZipEndRecordSize + kZipMaxComment));
  std::vector<std::uint8_t> block(tail);
  SeekFromStart(in, file - tail);
  in.ReadBuffer(block.data(), tail);
  // The last record that ends, with its comment, inside the file.
  std::size_t found = tail;
  if (tail >= kZipEndRecordSize) {
    // The test comes before the decrement, so the unsigned p reaches 0 and stops without wrapping.
    // With a 22-byte record and a tail of 100, p starts at 79 and the first place tried is 78.
    for (std::size_t p = tail - kZipEndRecordSize + 1; p-- > 0;) {
      if (LittleEndian<4>(&block[p]) != kZipEndSignature) continue;
      // Passes over signature bytes whose comment length would run past the file. With 100 bytes
      // in the block and a 22-byte record at 70, lengths 0 to 8 are accepted; bytes behind the
      // comment are allowed.
      if (LittleEndian<2>(&block[p + 20]) <= tail - p - kZipEndRecordSize) {
        found = p;
        break;
      }
    }
  }
  // `tail` doubles as "not found", since no record can begin at the block's end. A file shorter
  // than an end record comes here too.
  if (found == tail)
    RefuseArchive(notes,
                  "it ends before its zip directory's end record, as a file still being "
                  "written does");
  const std::uint8_t* record = &block[found];
  const std::uint16_t disk = static_cast<std::uint16_t>(LittleEndian<2>(record + 4));
  const std::uint16_t directory_disk = static_cast<std::uint16_t>(LittleEndian<2>(record + 6));
  const std::uint16_t disk_records = static_cast<std::uint16_t>(LittleEndian<2>(record + 8));
  Directory directory;
  directory.records = LittleEndian<2>(record + 10);
  directory.size = LittleEndian<4>(record + 12);
  directory.offset = LittleEndian<4>(record + 16);
  // Turns the index in the block into a file offset: for a block that begins at byte 5000, a
  // record found at 300 lies at 5300.
  directory.end = file - tail + found;
  // ReadZip64End picks its fields by these positions, so the order of records, size and offset
  // must stay the same in both.
  bool escaped[3] = {directory.records == kZip16Escape, directory.size == kZip32Escape,
                     directory.offset == kZip32Escape};
  // An escaped disk field is enough to ask for the zip64 record, even when the three values fit.
  // The disk numbers are then checked there instead of here.
  if (escaped[0] || escaped[1] || escaped[2] || disk == kZip16Escape ||
      directory_disk == kZip16Escape || disk_records == kZip16Escape) {
    ReadZip64End(in, directory.end, escaped, &directory, notes);
  } else if (disk != 0 || directory_disk != 0 || disk_records != directory.records) {
    NotSound(notes, "it spans several disks");
  }
  // This check comes first because the next one subtracts the offset from the end. A gap between
  // the directory and its end record is allowed.
  if (directory.offset > directory.end)
    NotSound(notes, "its directory's offset, byte " + std::to_string(directory.offset) +
                        ", lies past its end record");
  if (directory.end - directory.offset < directory.size)
    NotSound(notes, "its directory of " + std::to_string(directory.size) + " bytes at byte " +
                        std::to_string(directory.offset) + " runs past its end record");
  // Divides because a 64-bit count times the record size could wrap. At 46 bytes a record, a
  // directory of 100 bytes may count 2 at most; this also bounds the walk in FindZipEntry.
  if (directory.records > directory.size / kZipCentralRecordSize)
    NotSound(notes, "its end record counts " + std::to_string(directory.records) +
                        " records, more than its directory's " + std::to_string(directory.size) +
                        " bytes hold");
  return directory;
}

// "record 2 of 5", for the words of a fault.
std::string RecordName(std::uint64_t index, std::uint64_t records) {
  return "record " + std::to_string(index + 1) + " of " + std::to_string(records);
}

// The zip64 values of an entry whose directory fields are escapes: its
// extra field's block 1 holds them, each 8 bytes, in this order, only those
// escaped.
void TakeZip64Extra(const std::vector<std::uint8_t>& extra, const std::string& record,
                    bool escaped[3], std::uint64_t* values[3], LoadNotes* notes) {
  std::size_t at = 0;
  // `at` moves only over bytes known to be there, so the subtraction cannot wrap. A remainder of
  // one to three bytes ends the loop unread.
  while (extra.size() - at >= 4) {
    const std::uint16_t id = static_cast<std::uint16_t>(LittleEndian<2>(&extra[at]));
    const std::size_t size = LittleEndian<2>(&extra[at + 2]);
    at += 4;
    if (extra.size() - at < size) NotSound(notes, record + "'s extra field runs past its end");
    if (id == kZip64ExtraId) {
      std::size_t take = at;
      for (int i = 0; i < 3; ++i) {
        // A field that is not escaped has no place in the block, so `take` stays put. With only
        // the last two escaped, they come from bytes 0 to 7 and 8 to 15, and a block under 16
        // bytes is refused.
        if (!escaped[i]) continue;
        if (at + size - take < 8)
          NotSound(notes, record + "'s zip64 extra field is too short for its escaped fields");
        *values[i] = LittleEndian64(&extra[take]);
        take += 8;
      }
      // The first block with this id decides; whatever follows it is not looked at.
      return;
    }
    at += size;
  }
  // Without this refusal the escape value would pass for a real size or offset.
  NotSound(notes, record + " asks for a zip64 extra field, and has none");
}

// Where the entry's data begins, by its local header at entry->local_header,
// which must be there and bear the same name.
void FindData(TStream& in, const std::string& name, const std::string& record, ZipEntry* entry,
              LoadNotes* notes) {
  const std::uint64_t file = in.Size();
  const std::string where = "its local header at byte " + std::to_string(entry->local_header);
  // Covers the fixed header and the name together, so both reads below stay inside the file.
  if (!Inside(file, entry->local_header, kZipLocalHeaderSize + name.size()))
    NotSound(notes, record + " puts " + where + ", past the file");
  std::uint8_t header[kZipLocalHeaderSize];
  SeekFromStart(in, entry->local_header);
  in.ReadBuffer(header, sizeof header);
  std::string local_name(name.size(), '\0');
  in.ReadBuffer(local_name.data(), local_name.size());
  // The length is compared too: only name.size() bytes were read, so a longer local name with the
  // same beginning would otherwise match.
  if (LittleEndian<4>(header) != kZipLocalSignature ||
      LittleEndian<2>(header + 26) != name.size() || local_name != name)
    NotSound(notes, record + " puts " + where + ", and none is there");
  // The extra field's length comes from the local header, as it may differ from the directory's. A
  // 30-byte header at byte 0 with a 10-byte name and 4 extra bytes puts the data at 44.
  entry->data =
      entry->local_header + kZipLocalHeaderSize + name.size() + LittleEndian<2>(header + 28);
  if (!Inside(file, entry->data, entry->compressed_size))
    NotSound(notes, record + "'s " + std::to_string(entry->compressed_size) +
                        " bytes of data at byte " + std::to_string(entry->data) +
                        " run past the file");
}

}  // namespace

// Reads the directory once from front to back and stops at the first name that matches byte for
// byte, so the first of several duplicates wins and later records go unchecked. The entry is
// written only on a match; kAbsent leaves it untouched.
ZipFind FindZipEntry(TStream& in, const std::string& name, ZipEntry* entry, LoadNotes* notes) {
  const Directory directory = ReadEnd(in, notes);
  SeekFromStart(in, directory.offset);
  // `left` keeps the walk inside the directory, while `at` only names the byte in a fault.
  std::uint64_t at = directory.offset, left = directory.size;
  std::string seen;
  for (std::uint64_t index = 0; index < directory.records; ++index) {
    const std::string record = RecordName(index, directory.records);
    if (left < kZipCentralRecordSize)
      NotSound(notes, record + " at byte " + std::to_string(at) + " runs past the directory");
    std::uint8_t fixed[kZipCentralRecordSize];
    in.ReadBuffer(fixed, sizeof fixed);
    if (LittleEndian<4>(fixed) != kZipCentralSignature)
      NotSound(notes, record + " at byte " + std::to_string(at) + " is no directory record");
    const std::size_t name_size = LittleEndian<2>(fixed + 28);
    const std::size_t extra_size = LittleEndian<2>(fixed + 30);
    const std::size_t comment_size = LittleEndian<2>(fixed + 32);
    // Three 16-bit lengths and the fixed part come to less than 200,000, so the sum cannot
    // overflow.
    const std::uint64_t whole = kZipCentralRecordSize + name_size + extra_size + comment_size;
    if (left < whole)
      NotSound(notes, record + " at byte " + std::to_string(at) + " runs past the directory");
    seen.resize(name_size);
    in.ReadBuffer(seen.data(), name_size);
    if (seen != name) {
      // The name is already read, so this puts the stream at the next record's signature.
      in.Skip(extra_size + comment_size);
      at += whole;
      left -= whole;
      continue;
    }
    entry->flags = static_cast<std::uint16_t>(LittleEndian<2>(fixed + 8));
    entry->method = static_cast<std::uint16_t>(LittleEndian<2>(fixed + 10));
    entry->crc32 = LittleEndian<4>(fixed + 16);
    entry->compressed_size = LittleEndian<4>(fixed + 20);
    entry->uncompressed_size = LittleEndian<4>(fixed + 24);
    entry->local_header = LittleEndian<4>(fixed + 42);
    // In the order of the zip64 block, uncompressed size first, though the directory record holds
    // the compressed size first. `values` below must follow the same order.
    bool escaped[3] = {entry->uncompressed_size == kZip32Escape,
                       entry->compressed_size == kZip32Escape, entry->local_header == kZip32Escape};
    if (escaped[0] || escaped[1] || escaped[2]) {
      std::vector<std::uint8_t> extra(extra_size);
      // The stream stands right behind the name, where the extra field begins, so no seek is
      // needed.
      in.ReadBuffer(extra.data(), extra.size());
      std::uint64_t* values[3] = {&entry->uncompressed_size, &entry->compressed_size,
                                  &entry->local_header};
      TakeZip64Extra(extra, record, escaped, values, notes);
    }
    FindData(in, name, record, entry, notes);
    return ZipFind::kFound;
  }
  return ZipFind::kAbsent;
}

}  // namespace dravex
