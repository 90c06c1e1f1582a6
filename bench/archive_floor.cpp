/*
 * Finds one named entry in a zip archive by walking from the end record to the central directory
 * to the entry's local header, then hands its bytes to ReadRgbPng through a ByteSource. Which
 * source is used depends on the entry's method: one passes the stored bytes on, the other inflates
 * them. Both draw on an EntryBytes, which keeps its own offset and reads with pread, so the
 * descriptor's file position neither matters nor moves. Offsets and lengths taken from the archive
 * are checked against the file or directory size before they are used.
 */
#include "bench/archive_floor.h"

#include <sys/stat.h>
#include <unistd.h>

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace dravex::bench {
namespace {

constexpr std::size_t kEndRecordBytes = 22, kDirectoryEntryBytes = 46, kLocalHeaderBytes = 30;
constexpr std::uint16_t kStored = 0, kDeflated = 8;
constexpr std::string_view kEntryName = "mergedimage.png";
// The entry's compressed bytes are read this much at a time, as the PNG floor reads a file.
constexpr std::size_t kReadBytes = 64 * 1024;

std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Zip numbers are little-endian and may lie at odd addresses, so they are put together byte by
// byte. The upper half is widened to unsigned before the shift, since as an int it could overflow.
std::uint32_t GetU32(const std::uint8_t* p) {
  return GetU16(p) | static_cast<std::uint32_t>(GetU16(p + 2)) << 16;
}

// Fills the whole count or fails: pread may return less than asked, so it is repeated from where
// it stopped, and the end of the file counts as failure. A count of 0 succeeds without a read.
bool ReadAt(int fd, std::uint8_t* to, std::size_t count, std::uint64_t at) {
  while (count > 0) {
    const ssize_t got = pread(fd, to, count, static_cast<off_t>(at));
    if (got <= 0) return false;
    to += got;
    count -= static_cast<std::size_t>(got);
    at += static_cast<std::uint64_t>(got);
  }
  return true;
}

// The entry's bytes as stored in the archive, a block at a time from `at`.
class EntryBytes {
 public:
  EntryBytes(int fd, std::uint64_t at, std::uint64_t size) : fd_(fd), at_(at), left_(size) {}

  // The last block is cut to what is left: of 70000 bytes asked for 65536 at a time, the calls
  // return 65536, 4464 and then 0. A failed read returns 0 as well and leaves the position where
  // it was.
  std::size_t Read(std::uint8_t* to, std::size_t most) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(most, left_));
    if (count == 0 || !ReadAt(fd_, to, count, at_)) return 0;
    at_ += count;
    left_ -= count;
    return count;
  }

 private:
  int fd_;
  std::uint64_t at_, left_;
};

class StoredEntry : public ByteSource {
 public:
  explicit StoredEntry(EntryBytes bytes) : bytes_(bytes) {}
  std::size_t Read(std::uint8_t* to, std::size_t most) override { return bytes_.Read(to, most); }

 private:
  EntryBytes bytes_;
};

// A deflated entry, inflated by zlib's raw inflate as the PNG floor asks for bytes.
class DeflatedEntry : public ByteSource {
 public:
  explicit DeflatedEntry(EntryBytes bytes)
      : bytes_(bytes), block_(std::make_unique_for_overwrite<std::uint8_t[]>(kReadBytes)) {}
  ~DeflatedEntry() override {
    if (started_) inflateEnd(&stream_);
  }
  DeflatedEntry(const DeflatedEntry&) = delete;
  DeflatedEntry& operator=(const DeflatedEntry&) = delete;

  // Must succeed before the first Read. Negative window bits select raw deflate, because a zip
  // entry carries no zlib header or checksum around its data.
  bool Start() { return started_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }

  std::size_t Read(std::uint8_t* to, std::size_t most) override {
    stream_.next_out = to;
    stream_.avail_out = static_cast<uInt>(most);
    // Inflate can take in input, such as a block's code tables, without giving any output, so the
    // loop runs until at least one byte comes out. The caller may therefore get fewer bytes than
    // it asked for. Once the stream has ended the loop is skipped and the result is 0.
    while (stream_.avail_out == most && !ended_) {
      if (stream_.avail_in == 0) {
        const std::size_t got = bytes_.Read(block_.get(), kReadBytes);
        if (got == 0) return 0;
        stream_.next_in = block_.get();
        stream_.avail_in = static_cast<uInt>(got);
      }
      const int result = inflate(&stream_, Z_NO_FLUSH);
      if (result == Z_STREAM_END) ended_ = true;
      if (result != Z_OK && result != Z_STREAM_END) return 0;
    }
    return most - stream_.avail_out;
  }

 private:
  EntryBytes bytes_;
  // Stays allocated between calls, as next_in points into it while input is left over.
  const std::unique_ptr<std::uint8_t[]> block_;
  // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's own, and the
  // input fields.
  z_stream stream_{};
  bool started_ = false, ended_ = false;
};

}  // namespace

bool ReadArchivePng(int fd, StoredPicture& picture) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  const auto file_size = static_cast<std::uint64_t>(info.st_size);
  std::uint8_t end[kEndRecordBytes];
  // The size is tested first: for a file of under 22 bytes the subtraction would wrap.
  if (file_size < kEndRecordBytes || !ReadAt(fd, end, sizeof end, file_size - sizeof end) ||
      GetU32(end) != 0x06054b50) {
    return false;
  }
  const std::uint32_t directory_size = GetU32(end + 12), directory_at = GetU32(end + 16);
  // Compared by subtraction once the offset is known to be inside the file. In a file of 1000
  // bytes with the directory at 900, a size of 101 fails against the 100 left. This also keeps the
  // allocation below no larger than the file.
  if (directory_at > file_size || file_size - directory_at < directory_size) return false;
  const auto directory = std::make_unique_for_overwrite<std::uint8_t[]>(directory_size);
  if (!ReadAt(fd, directory.get(), directory_size, directory_at)) return false;

  // The directory's entries in turn until the one named mergedimage.png.
  for (std::size_t at = 0; directory_size - at >= kDirectoryEntryBytes;) {
    const std::uint8_t* entry = directory.get() + at;
    if (GetU32(entry) != 0x02014b50) return false;
    const std::size_t name_bytes = GetU16(entry + 28);
    // Name, extra field and comment follow the fixed part, so an entry with a 15-byte name and
    // neither of the others takes 46 + 15 = 61 bytes. The check below keeps `at` within the
    // directory, which the loop's subtraction relies on.
    const std::size_t skip =
        kDirectoryEntryBytes + name_bytes + GetU16(entry + 30) + GetU16(entry + 32);
    if (directory_size - at < skip) return false;
    const std::string_view name(reinterpret_cast<const char*>(entry) + kDirectoryEntryBytes,
                                name_bytes);
    if (name != kEntryName) {
      at += skip;
      continue;
    }
    const std::uint16_t method = GetU16(entry + 10);
    const std::uint32_t packed_size = GetU32(entry + 20), local_at = GetU32(entry + 42);
    std::uint8_t local[kLocalHeaderBytes];
    if (local_at > file_size || !ReadAt(fd, local, sizeof local, local_at)) return false;
    // The data begins after the local header's own name and extra field, whose lengths are read
    // here because the extra field may differ from the directory's. A header at 100 with a 15-byte
    // name and no extra field puts the data at 145.
    const std::uint64_t data_at =
        std::uint64_t{local_at} + kLocalHeaderBytes + GetU16(local + 26) + GetU16(local + 28);
    if (data_at > file_size || file_size - data_at < packed_size) return false;
    const EntryBytes bytes(fd, data_at, packed_size);
    if (method == kStored) {
      StoredEntry source(bytes);
      return ReadRgbPng(source, picture);
    }
    if (method != kDeflated) return false;
    DeflatedEntry source(bytes);
    return source.Start() && ReadRgbPng(source, picture);
  }
  return false;
}

}  // namespace dravex::bench
