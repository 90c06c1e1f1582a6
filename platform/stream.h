// Streams of bytes beneath loading: a file (file_stream.h) or a block in
// memory. Each knows its size and position, so a reader can tell how many
// bytes are left before it asks for them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dravex {

class TStream {
 public:
  virtual ~TStream() = default;

  std::uint64_t Size() const { return size_; }
  std::uint64_t Position() const { return position_; }
  std::uint64_t Remaining() const { return size_ - position_; }

  // Reads up to count bytes; returns how many it got (fewer only at the end).
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Reads exactly count bytes, else EReadError "Stream read error".
  void ReadBuffer(void* buffer, std::size_t count);
  // Moves the position forward by count bytes, which must be there, else
  // EReadError.
  void Skip(std::uint64_t count);
  // Goes back to the first byte, for a reader that looked at the first
  // bytes before it reads them in order; EReadError when it cannot.
  void Rewind() { SeekTo(0); }

 protected:
  virtual void SeekTo(std::uint64_t position) = 0;

  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
};

// Bytes owned by someone else, read in place.
class TMemoryStream : public TStream {
 public:
  TMemoryStream(const void* data, std::size_t size);
  std::size_t Read(void* buffer, std::size_t count) override;

 protected:
  void SeekTo(std::uint64_t position) override { position_ = position; }

 private:
  const std::uint8_t* data_;
};

}  // namespace dravex
