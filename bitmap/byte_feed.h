// The picture's bytes as a file holds them, read a bounded block at a time,
// for the row decoders and the run-length expansion alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dravex {

class TStream;

// Hands out at most `take` bytes of the stream, never reading past them.
// Rows take their bytes in runs with zero bytes past what the file supplies,
// the value that rows the file lacks are decoded from; run-length codes take
// them one at a time up to the last one supplied.
class ByteFeed {
 public:
  ByteFeed(TStream& in, std::uint64_t take) : in_(in), take_(take) {}

  // Bytes read at a time: small enough to stay in the cache.
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  // The next `count` bytes (at most kBlockBytes), contiguous, zero where the
  // file supplies none.
  const std::uint8_t* Next(std::size_t count) {
    if (filled_ - at_ < count) Refill();
    const std::uint8_t* bytes = block_.data() + at_;
    at_ += count;
    return bytes;
  }

  // The next byte the file supplies, or false once they are used up.
  bool NextByte(std::uint8_t& byte) {
    if (at_ >= supplied_end_) {
      if (take_ == 0) return false;
      Refill();
      if (supplied_end_ == 0) return false;
    }
    byte = block_[at_++];
    return true;
  }

  // How many bytes came from the file so far.
  std::uint64_t Supplied() const { return supplied_; }

 private:
  // Moves the file's bytes not yet handed out to the front and reads behind
  // them; what the file does not supply becomes 0, never what a block held
  // before.
  void Refill();

  TStream& in_;
  std::uint64_t take_;
  // Inside the object, not behind a pointer: the decoders' byte stores
  // could alias a pointer, which would then be loaded again for every byte.
  std::array<std::uint8_t, kBlockBytes> block_{};
  std::size_t filled_ = 0;        // bytes of the block that may be handed out
  std::size_t supplied_end_ = 0;  // of them, those that came from the file
  std::size_t at_ = 0;
  std::uint64_t supplied_ = 0;
};

}  // namespace dravex
