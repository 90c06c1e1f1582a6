#include "bitmap/run_length.h"

#include <algorithm>

#include "bitmap/bitmap.h"
#include "platform/stream.h"

namespace dravex {

namespace {

// The codes that follow a zero count byte.
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfBitmap = 1;
constexpr std::uint8_t kDelta = 2;
// Any larger value starts a literal run of that many pixels.

// The compressed bytes, a block at a time, never more than were handed over.
class ByteFeed {
 public:
  ByteFeed(TStream& in, std::uint64_t bytes) : in_(in), left_(bytes) {}

  // The next byte, or false once the bytes handed over are used up.
  bool Next(std::uint8_t& byte) {
    if (at_ == filled_) {
      if (left_ == 0) return false;
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, sizeof buffer_));
      filled_ = in_.Read(buffer_, want);
      at_ = 0;
      left_ = filled_ == want ? left_ - want : 0;
      if (filled_ == 0) return false;
    }
    byte = buffer_[at_++];
    return true;
  }

 private:
  TStream& in_;
  std::uint64_t left_;
  std::uint8_t buffer_[64 * 1024] = {};
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
};

// Where the next pixel goes; pixels outside the picture are dropped.
class Cursor {
 public:
  Cursor(TBitmap& image, const ColourTable& colours)
      : image_(image), width_(static_cast<std::uint64_t>(image.Width())),
        height_(static_cast<std::uint64_t>(image.Height())), colours_(colours) {
    FindRow();
  }

  bool PastLastRow() const { return y_ >= height_; }
  void NextLine() {
    x_ = 0;
    ++y_;
    FindRow();
  }
  void Move(std::uint8_t dx, std::uint8_t dy) {
    x_ += dx;
    y_ += dy;
    FindRow();
  }
  void Put(std::uint8_t index) {
    if (x_ < width_ && row_ != nullptr) {
      std::uint8_t* p = row_ + x_ * 3;
      const Bgr& c = colours_[index];
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }
    ++x_;
  }
  // `count` pixels alternating between two indices (the same one at 8 bits).
  // Pixels past the row's end are dropped without a pass over them.
  void PutRun(unsigned count, std::uint8_t first, std::uint8_t second) {
    const std::uint64_t room = x_ < width_ ? width_ - x_ : 0;
    const unsigned inside = static_cast<unsigned>(std::min<std::uint64_t>(count, room));
    for (unsigned i = 0; i < inside; ++i) Put((i & 1) ? second : first);
    x_ += count - inside;
  }

 private:
  // Decoding goes up from the bottom row, which the image counts last.
  void FindRow() {
    row_ = PastLastRow() ? nullptr
                         : image_.ScanLine(static_cast<std::int32_t>(height_ - 1 - y_));
  }

  TBitmap& image_;
  std::uint64_t width_, height_;
  const ColourTable& colours_;
  // 64-bit: however many codes a file holds, the position cannot wrap.
  std::uint64_t x_ = 0, y_ = 0;
  std::uint8_t* row_ = nullptr;  // the image's row y_, none past the last
};

}  // namespace

void ExpandRunLength(TStream& in, std::uint64_t bytes, bool four_bit, const ColourTable& colours,
                     TBitmap& image) {
  ByteFeed feed(in, bytes);
  Cursor at(image, colours);
  std::uint8_t count = 0, value = 0;
  while (!at.PastLastRow() && feed.Next(count) && feed.Next(value)) {
    if (count > 0) {
      // A run: one index repeated, or at 4 bits two indices alternating.
      if (four_bit) {
        at.PutRun(count, value >> 4, value & 0x0F);
      } else {
        at.PutRun(count, value, value);
      }
      continue;
    }
    switch (value) {
      case kEndOfLine:
        at.NextLine();
        break;
      case kEndOfBitmap:
        return;
      case kDelta: {
        std::uint8_t dx = 0, dy = 0;
        if (!feed.Next(dx) || !feed.Next(dy)) return;
        at.Move(dx, dy);
        break;
      }
      default: {
        // A literal run of `value` pixels, its bytes padded to a 16-bit
        // boundary.
        const unsigned pixels_in_run = value;
        const unsigned data_bytes = four_bit ? (pixels_in_run + 1) / 2 : pixels_in_run;
        std::uint8_t byte = 0;
        for (unsigned i = 0; i < pixels_in_run; ++i) {
          if (!four_bit || (i & 1) == 0) {
            if (!feed.Next(byte)) return;
          }
          at.Put(four_bit ? ((i & 1) ? byte & 0x0F : byte >> 4) : byte);
        }
        if (data_bytes & 1) {
          if (!feed.Next(byte)) return;
        }
        break;
      }
    }
  }
}

}  // namespace dravex
