/*
 * Builds zip archives in memory, with any declared size, checksum or flag open to override.
 * BuildZip writes each member's local header and data, then the central directory, then the end
 * records, noting the offset of each part in the ZipLayout so that a test can find and alter it.
 * Prepare settles a member's bytes and declared fields once, and both headers repeat them.
 */
#include "support/zip_builder.h"

#include <zlib.h>

#include <stdexcept>

#include "support/bmp_builder.h"

namespace dravex::test {

namespace {

// Low half first, which together with the little-endian halves makes one little-endian 64-bit
// value.
void Put64(Bytes& out, std::uint64_t v) {
  PutLittleEndian(out, static_cast<std::uint32_t>(v), 4);
  PutLittleEndian(out, static_cast<std::uint32_t>(v >> 32), 4);
}

void PutText(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// A member's bytes as written and the fields both headers declare.
struct Written {
  Bytes data;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0, uncompressed = 0;
};

// Each override replaces just its own field, so data, checksum and sizes can contradict one
// another on purpose.
Written Prepare(const ZipMember& m) {
  Written w;
  if (m.data) {
    w.data = *m.data;
  } else {
    // Only method 8 compresses; content under another method number is written as it is.
    w.data = m.method == 8 ? RawDeflated(m.content) : m.content;
  }
  // The checksum is that of the unpacked content, even when m.data replaces the stored bytes.
  w.crc = m.crc32 ? *m.crc32
                  : static_cast<std::uint32_t>(
                        crc32(0, m.content.data(), static_cast<uInt>(m.content.size())));
  w.compressed = m.compressed_size ? *m.compressed_size : w.data.size();
  w.uncompressed = m.uncompressed_size ? *m.uncompressed_size : m.content.size();
  return w;
}

// The fields the local header and the central record share, from version
// needed to the name's and the extra field's lengths.
void PutCommon(Bytes& out, const ZipMember& m, const Written& w, std::size_t extra) {
  PutLittleEndian(out, m.zip64 ? 45 : 20, 2);  // version needed
  PutLittleEndian(out, m.flags, 2);
  PutLittleEndian(out, m.method, 2);
  PutLittleEndian(out, 0, 2);       // time
  PutLittleEndian(out, 0x5A21, 2);  // date: 2025-01-01
  PutLittleEndian(out, w.crc, 4);
  // All ones send the reader to the zip64 extra field for the real size.
  PutLittleEndian(out, m.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(w.compressed), 4);
  PutLittleEndian(out, m.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(w.uncompressed), 4);
  PutLittleEndian(out, static_cast<std::uint32_t>(m.name.size()), 2);
  PutLittleEndian(out, static_cast<std::uint32_t>(extra), 2);
}

// The zip64 extra field: uncompressed size, compressed size and, in the
// central record, the local header's offset.
Bytes Zip64Extra(const Written& w, const std::size_t* offset) {
  Bytes extra;
  PutLittleEndian(extra, 1, 2);
  // The length leaves out the four bytes of tag and length: 16 for two sizes, 24 with the offset,
  // making 20 or 28 bytes in all.
  PutLittleEndian(extra, offset != nullptr ? 24 : 16, 2);
  Put64(extra, w.uncompressed);
  Put64(extra, w.compressed);
  if (offset != nullptr) Put64(extra, *offset);
  return extra;
}

}  // namespace

ZipMember Member(const std::string& name, const Bytes& content, std::uint16_t method) {
  ZipMember member;
  member.name = name;
  member.content = content;
  member.method = method;
  return member;
}

Bytes RawDeflated(const Bytes& bytes, int level) {
  z_stream z{};
  // Negative window bits make a bare deflate stream, without zlib's header and checksum, as zip
  // members hold it.
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  // Room for the worst case, so that one deflate call with Z_FINISH can complete the stream.
  Bytes out(deflateBound(&z, static_cast<uLong>(bytes.size())));
  z.next_in = const_cast<std::uint8_t*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  // Frees zlib's state before the result is judged, so the throw below leaks none of it.
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(z.total_out);
  return out;
}

ZipLayout BuildZip(const ZipSpec& spec) {
  ZipLayout layout;
  Bytes& out = layout.file;
  std::vector<Written> written;
  for (const ZipMember& m : spec.members) {
    // Kept until the directory is written, which needs the same fields. The reference `w` holds
    // for this turn only, as the next push_back may move the elements.
    written.push_back(Prepare(m));
    const Written& w = written.back();
    layout.local_headers.push_back(out.size());
    const Bytes extra = m.zip64 ? Zip64Extra(w, nullptr) : Bytes{};
    PutLittleEndian(out, 0x04034B50, 4);
    PutCommon(out, m, w, extra.size());
    PutText(out, m.name);
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), w.data.begin(), w.data.end());
  }
  layout.directory = out.size();
  for (std::size_t i = 0; i < spec.members.size(); ++i) {
    const ZipMember& m = spec.members[i];
    const Written& w = written[i];
    layout.central_records.push_back(out.size());
    // Unlike the local header's, this extra field also carries the member's offset, because the
    // 32-bit offset field below is all ones for a zip64 member.
    const Bytes extra = m.zip64 ? Zip64Extra(w, &layout.local_headers[i]) : Bytes{};
    PutLittleEndian(out, 0x02014B50, 4);
    PutLittleEndian(out, 0x031E, 2);  // made by: version 3.0, Unix
    PutCommon(out, m, w, extra.size());
    PutLittleEndian(out, 0, 2);  // comment length
    PutLittleEndian(out, 0, 2);  // disk number
    PutLittleEndian(out, 0, 2);  // internal attributes
    PutLittleEndian(out, 0, 4);  // external attributes
    PutLittleEndian(out, m.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(layout.local_headers[i]),
                    4);
    PutText(out, m.name);
    out.insert(out.end(), extra.begin(), extra.end());
  }
  // Taken before any end record is added, so that it covers the central records alone.
  const std::size_t directory_size = out.size() - layout.directory;
  const std::size_t records = spec.members.size();
  if (spec.zip64_end) {
    layout.zip64_end = out.size();
    PutLittleEndian(out, 0x06064B50, 4);
    // Two fields of 2 bytes, two of 4 and four of 8 follow: 4 + 8 + 32 = 44.
    Put64(out, 44);                   // the record's size after this field
    PutLittleEndian(out, 0x032D, 2);  // made by
    PutLittleEndian(out, 45, 2);      // version needed
    PutLittleEndian(out, 0, 4);       // this disk
    PutLittleEndian(out, 0, 4);       // the directory's disk
    // Written twice: the records on this disk and the records in all, equal in an archive of one
    // disk.
    Put64(out, records);
    Put64(out, records);
    Put64(out, directory_size);
    Put64(out, layout.directory);
    layout.zip64_locator = out.size();
    PutLittleEndian(out, 0x07064B50, 4);
    PutLittleEndian(out, 0, 4);
    // The locator, which stands right before the end record, leads a reader back to the zip64 end
    // record.
    Put64(out, layout.zip64_end);
    PutLittleEndian(out, 1, 4);  // disks
  }
  layout.end_record = out.size();
  PutLittleEndian(out, 0x06054B50, 4);
  PutLittleEndian(out, 0, 2);
  PutLittleEndian(out, 0, 2);
  // With zip64_end the counts, size and offset here are all ones, and the real values stand only
  // in the zip64 record.
  const std::uint32_t counted = spec.zip64_end ? 0xFFFF : static_cast<std::uint32_t>(records);
  PutLittleEndian(out, counted, 2);
  PutLittleEndian(out, counted, 2);
  PutLittleEndian(out, spec.zip64_end ? 0xFFFFFFFF : static_cast<std::uint32_t>(directory_size), 4);
  PutLittleEndian(out, spec.zip64_end ? 0xFFFFFFFF : static_cast<std::uint32_t>(layout.directory),
                  4);
  PutLittleEndian(out, static_cast<std::uint32_t>(spec.comment.size()), 2);
  out.insert(out.end(), spec.comment.begin(), spec.comment.end());
  return layout;
}

// The mimetype member goes first and the document is a minimal 1 by 1 image, always deflated;
// `method` applies to the merged picture alone.
ZipSpec LayeredArchive(const std::string& mimetype, const Bytes& merged_png, std::uint16_t method) {
  ZipSpec spec;
  spec.members.push_back(Member("mimetype", Bytes(mimetype.begin(), mimetype.end())));
  const std::string document = "<?xml version=\"1.0\"?><image w=\"1\" h=\"1\"/>";
  spec.members.push_back(Member("maindoc.xml", Bytes(document.begin(), document.end()), 8));
  spec.members.push_back(Member("mergedimage.png", merged_png, method));
  return spec;
}

}  // namespace dravex::test
