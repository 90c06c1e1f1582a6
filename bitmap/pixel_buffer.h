// Owned, zero-filled pixel storage whose allocation failure is the
// platform's "out of resources" error rather than a C++ exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace dravex {

class PixelBuffer {
 public:
  PixelBuffer() = default;
  // Zero-filled storage of size bytes; EOutOfResources when the system has
  // not got it.
  explicit PixelBuffer(std::size_t size);
  // Storage whose every byte the caller sets at once.
  struct Uninitialized {};
  PixelBuffer(std::size_t size, Uninitialized);
  ~PixelBuffer() { std::free(data_); }
  PixelBuffer(PixelBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  PixelBuffer& operator=(PixelBuffer&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace dravex
