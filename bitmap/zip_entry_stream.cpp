/*
 * Presents one zip entry as a stream of its uncompressed bytes, stored or deflated. Construction
 * and backward seeks go through Restart; Read then takes bytes straight from the archive or
 * through Inflate, which Refill feeds block by block, and moves the CRC and position along with
 * them. Finish reads the rest and only then can compare the CRC. The archive's own position is
 * part of the state, so nothing else may move it between reads.
 */
#include "bitmap/zip_entry_stream.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string>

#include "bitmap/zip_format.h"
#include "platform/errors.h"

namespace dravex {

// zlib's state and the block of compressed bytes it inflates from.
struct ZipEntryStream::Inflater {
  // next_in points into `input` between calls, so both live in one heap object that does not move.
  z_stream zlib{};
  std::array<std::uint8_t, 64 * 1024> input{};
  bool ended = false;  // the deflate data's final block is read
};

namespace {

// What the entry's bytes are called in the archive's faults: the archive
// reader reads one entry, the merged picture.
const std::string kWhat = "its merged picture";

}  // namespace

ZipEntryStream::ZipEntryStream(TStream& archive, const ZipEntry& entry, LoadNotes* notes)
    : archive_(archive), entry_(entry), notes_(notes) {
  size_ = entry.uncompressed_size;
  // For any other method inflater_ stays null, which the other methods take to mean stored data.
  if (entry.method == kZipDeflated) {
    inflater_ = std::make_unique<Inflater>();
    // Negative window bits: raw deflate data, no zlib header or check value;
    // the zip's CRC-32 is the check.
    if (inflateInit2(&inflater_->zlib, -15) != Z_OK) {
      inflater_.reset();
      Raise<EOutOfResources>(kOutOfSystemResources);
    }
  }
  Restart();
}

ZipEntryStream::~ZipEntryStream() {
  if (inflater_) inflateEnd(&inflater_->zlib);
}

// These values go back together: the CRC is a running one over the bytes from the entry's start,
// so keeping any of it across a rewind would spoil Finish's comparison.
void ZipEntryStream::Restart() {
  archive_.Rewind();
  archive_.Skip(entry_.data);
  compressed_left_ = entry_.compressed_size;
  crc_ = crc32(0, nullptr, 0);
  position_ = 0;
  if (inflater_) {
    inflateReset(&inflater_->zlib);
    // Drops what is left of the old block, so the next Inflate refills from the data's start.
    inflater_->zlib.avail_in = 0;
    inflater_->ended = false;
  }
}

bool ZipEntryStream::Refill() {
  if (compressed_left_ == 0) return false;
  // The last block is cut to what the entry has left, so zlib is not handed archive bytes that lie
  // behind it.
  const std::size_t take =
      static_cast<std::size_t>(std::min<std::uint64_t>(compressed_left_, inflater_->input.size()));
  archive_.ReadBuffer(inflater_->input.data(), take);
  compressed_left_ -= take;
  inflater_->zlib.next_in = inflater_->input.data();
  inflater_->zlib.avail_in = static_cast<uInt>(take);
  return true;
}

// Returns fewer than `count` bytes only when the deflate data has ended; other shortfalls raise.
std::size_t ZipEntryStream::Inflate(std::uint8_t* buffer, std::size_t count, bool* ended) {
  z_stream& zlib = inflater_->zlib;
  *ended = inflater_->ended;
  if (*ended) return 0;
  zlib.next_out = buffer;
  zlib.avail_out = static_cast<uInt>(count);
  while (zlib.avail_out > 0) {
    // Refill may have nothing left to give, yet inflate is still called, as zlib can hold output
    // it has not delivered.
    if (zlib.avail_in == 0) Refill();
    const int result = inflate(&zlib, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      inflater_->ended = *ended = true;
      break;
    }
    if (result == Z_OK) continue;
    if (result == Z_MEM_ERROR) Raise<EOutOfResources>(kOutOfSystemResources);
    // Z_BUF_ERROR only means that no progress was possible, so with compressed bytes left the loop
    // refills and goes on.
    if (result == Z_BUF_ERROR && zlib.avail_in == 0) {
      if (compressed_left_ > 0) continue;
      RefuseArchive(notes_, kWhat + "'s deflate data runs past its compressed size of " +
                                std::to_string(entry_.compressed_size) + " bytes");
    }
    RefuseArchive(notes_, kWhat + "'s deflate data is not sound: zlib says " +
                              (zlib.msg != nullptr ? zlib.msg : "error " + std::to_string(result)));
  }
  return count - zlib.avail_out;
}

std::size_t ZipEntryStream::Read(void* buffer, std::size_t count) {
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, Remaining()));
  if (count == 0) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  // Stored: the directory's two sizes are the same, the data inside the file.
  if (!inflater_) {
    archive_.ReadBuffer(out, count);
  } else {
    // At most what zlib takes at once; the reader asks again for the rest.
    count = std::min<std::size_t>(count, 1u << 30);
    bool ended = false;
    const std::size_t got = Inflate(out, count, &ended);
    if (got < count) {
      RefuseArchive(notes_, kWhat + " inflates to " + std::to_string(position_ + got) +
                                " bytes, fewer than the " + std::to_string(size_) +
                                " its zip directory gives");
    }
  }
  crc_ = crc32(crc_, out, static_cast<uInt>(count));
  position_ += count;
  return count;
}

void ZipEntryStream::SeekTo(std::uint64_t position) {
  if (position < position_) Restart();
  std::uint8_t block[4096];
  // Going forward reads and discards, since deflate data cannot be jumped into and the CRC needs
  // the bytes passed over. From 0 to 10000 in a longer entry takes reads of 4096, 4096 and 1808.
  while (position_ < position)
    Read(block,
         static_cast<std::size_t>(std::min<std::uint64_t>(position - position_, sizeof block)));
}

void ZipEntryStream::Finish() {
  if (Remaining() > kMaxTail) {
    RefuseArchive(notes_, kWhat + " goes on for " + std::to_string(Remaining()) +
                              " bytes behind the picture, more than the cut reads to check it");
  }
  SeekTo(size_);
  if (inflater_) {
    std::uint8_t one = 0;
    bool ended = false;
    // Asking for one byte too many catches surplus output. It also makes zlib read the end of the
    // final block, which can still be unread when the output came out exactly full.
    if (Inflate(&one, 1, &ended) != 0) {
      RefuseArchive(notes_, kWhat + " inflates past the " + std::to_string(size_) +
                                " bytes its zip directory gives");
    }
    // The deflate data has ended here, so input left in the block or in the archive means the
    // compressed size was too large.
    if (inflater_->zlib.avail_in != 0 || compressed_left_ != 0) {
      RefuseArchive(notes_, kWhat + "'s deflate data ends before its compressed size of " +
                                std::to_string(entry_.compressed_size) + " bytes");
    }
  }
  if (crc_ != entry_.crc32)
    RefuseArchive(notes_, kWhat + "'s CRC-32 differs from the archive's directory");
}

}  // namespace dravex
