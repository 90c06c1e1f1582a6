// Zip archives built byte by byte, each as a test or a fuzz seed wants it:
// sound, or with the sizes, CRC, method or flags of an entry saying what
// its bytes are not. Where each record lands is handed back, so that a
// case can make one field of it lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"

namespace dravex::test {

struct ZipMember {
  std::string name;
  Bytes content;  // the entry's bytes, uncompressed
  // 8: the builder deflates the content (raw deflate). Any other number:
  // the content is written as it is, under that method's number.
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  // Written as the entry's data in place of what the method makes of the
  // content.
  std::optional<Bytes> data;
  // Declared in both headers in place of the true ones.
  std::optional<std::uint32_t> crc32;
  std::optional<std::uint64_t> compressed_size, uncompressed_size;
  // Both headers give the sizes (and the central record the offset) as
  // 0xFFFFFFFF, their values in a zip64 extra field.
  bool zip64 = false;
};

// A sound member: its bytes by the method.
ZipMember Member(const std::string& name, const Bytes& content, std::uint16_t method = 0);

struct ZipSpec {
  std::vector<ZipMember> members;
  // The end record's counts, size and offset as escapes, their values in a
  // zip64 end record and its locator before it.
  bool zip64_end = false;
  Bytes comment;
};

// The archive, and the offset of each record in it.
struct ZipLayout {
  Bytes file;
  std::vector<std::size_t> local_headers;  // one per member, in order
  std::vector<std::size_t> central_records;
  std::size_t directory = 0;                     // the central directory's first byte
  std::size_t zip64_end = 0, zip64_locator = 0;  // when written, else 0
  std::size_t end_record = 0;
};
ZipLayout BuildZip(const ZipSpec& spec);

// zlib's raw deflate data of the bytes, as zip's method 8 holds it. Level
// 0 makes stored blocks, whose size is the same with every zlib: 5 bytes
// more than the input, up to 64 KiB.
Bytes RawDeflated(const Bytes& bytes, int level = 9);

// A Krita (mimetype "application/x-krita") or OpenRaster ("image/openraster")
// archive as their writers lay it out: mimetype first and stored, a
// document entry, then mergedimage.png by the method (0 or 8).
ZipSpec LayeredArchive(const std::string& mimetype, const Bytes& merged_png, std::uint16_t method);

}  // namespace dravex::test
