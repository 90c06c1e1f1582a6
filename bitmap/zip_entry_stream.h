// One entry of a zip archive read as a stream of its own bytes, stored or
// inflated as the reader asks for them: the entry is never in memory
// whole, only one bounded block of its compressed bytes and zlib's window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bitmap/zip_directory.h"
#include "platform/stream.h"

namespace dravex {

struct LoadNotes;

class ZipEntryStream : public TStream {
 public:
  // The entry's bytes, out of `archive`, which the stream alone reads from
  // now on. Size() is the central directory's uncompressed size; bytes
  // past it are never handed out. The entry is stored or deflated and not
  // encrypted (the caller has refused the others). EOutOfResources when
  // zlib has no memory for its state.
  ZipEntryStream(TStream& archive, const ZipEntry& entry, LoadNotes* notes);
  ~ZipEntryStream() override;
  ZipEntryStream(const ZipEntryStream&) = delete;
  ZipEntryStream& operator=(const ZipEntryStream&) = delete;

  // Up to count bytes of the entry. RefuseArchive (naming what) when the
  // deflate data is not sound, runs past its compressed size, or ends
  // before the entry's size.
  std::size_t Read(void* buffer, std::size_t count) override;

  // Once the entry's reader is done: the rest of it read (at most
  // kMaxTail bytes past the position), then RefuseArchive unless the bytes
  // come to exactly the directory's size and CRC-32, the deflate data
  // ending there with its compressed size.
  void Finish();

  static constexpr std::uint64_t kMaxTail = 1024 * 1024;

 protected:
  // Forward by reading; back by reading again from the entry's start.
  void SeekTo(std::uint64_t position) override;

 private:
  struct Inflater;

  // Reads the next compressed block into the input; false at the end of
  // the compressed size.
  bool Refill();
  // Inflates up to count bytes into buffer; how many came. `ended` is set
  // when the deflate data ends.
  std::size_t Inflate(std::uint8_t* buffer, std::size_t count, bool* ended);
  void Restart();

  TStream& archive_;
  ZipEntry entry_;
  LoadNotes* notes_;
  std::unique_ptr<Inflater> inflater_;  // deflated entries only
  std::uint64_t compressed_left_ = 0;
  unsigned long crc_ = 0;
};

}  // namespace dravex
