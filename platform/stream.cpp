/*
 * Builds exact reads and bounded skips on Read and SeekTo, and serves a memory block that must
 * outlive its stream.
 */
#include "platform/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"

namespace dravex {

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (Remaining() < count) Raise<EReadError>(kStreamReadError);
  // A file's size is taken when it is opened, so one cut short since passes the check above and
  // fails here.
  if (Read(buffer, count) != count) Raise<EReadError>(kStreamReadError);
}

void TStream::Skip(std::uint64_t count) {
  // Compared with what remains, because position_ + count could overflow.
  if (Remaining() < count) Raise<EReadError>(kStreamReadError);
  SeekTo(position_ + count);
}

TMemoryStream::TMemoryStream(const void* data, std::size_t size)
    : data_(static_cast<const std::uint8_t*>(data)) {
  size_ = size;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, Remaining()));
  if (take != 0) std::memcpy(buffer, data_ + position_, take);
  position_ += take;
  return take;
}

}  // namespace dravex
