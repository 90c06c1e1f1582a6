#include "bitmap/run_length.h"

#include <algorithm>

#include "bitmap/bitmap.h"
#include "bitmap/byte_feed.h"
#include "bitmap/load_notes.h"
#include "bitmap/packed_pixels.h"
#include "platform/stream.h"

namespace dravex {

namespace {

// The codes that follow a zero count byte.
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfBitmap = 1;
constexpr std::uint8_t kDelta = 2;
// Any larger value starts a literal run of that many pixels.

// Where the next pixel goes; pixels outside the picture are dropped. A
// noting cursor (for check) also records what the codes leave unset and
// the indices past the colour table; the cut's cursor does none of that.
template <bool kNoting>
class Cursor {
 public:
  Cursor(TBitmap& image, const ColourTable& colours, LoadNotes* notes)
      : image_(image),
        width_(static_cast<std::uint64_t>(image.Width())),
        height_(static_cast<std::uint64_t>(image.Height())),
        colours_(colours),
        notes_(notes) {
    FindRow();
  }

  bool PastLastRow() const { return y_ >= height_; }
  void NextLine() {
    if constexpr (kNoting) Gap(width_, y_, kGapByEndOfLine);
    x_ = 0;
    ++y_;
    FindRow();
  }
  void Move(std::uint8_t dx, std::uint8_t dy) {
    if constexpr (kNoting) Gap(x_ + dx, y_ + dy, kGapByDelta);
    x_ += dx;
    y_ += dy;
    FindRow();
  }
  // Where decoding ends before the last row: the rest stays unset.
  void End(RunLengthGap why) {
    if constexpr (kNoting) Gap(0, height_, why);
  }
  void Put(std::uint8_t index) {
    if (x_ < width_ && row_ != nullptr) {
      std::uint8_t* p = row_ + x_ * 3;
      const Bgr& c = colours_[index];
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
      if constexpr (kNoting) {
        if (index >= notes_->colour_entries) notes_->past_table.Mark(Column(x_), Row(y_));
      }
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
    row_ = PastLastRow() ? nullptr : image_.ScanLine(static_cast<std::int32_t>(height_ - 1 - y_));
  }
  std::int32_t Row(std::uint64_t y) const { return static_cast<std::int32_t>(height_ - 1 - y); }
  static std::int32_t Column(std::uint64_t x) { return static_cast<std::int32_t>(x); }

  // The pixels from the cursor up to (x, y) in decoding order, which no
  // code sets: the rest of the cursor's row, the rows between, and row y
  // up to column x; only what lies inside the picture.
  void Gap(std::uint64_t x, std::uint64_t y, RunLengthGap why) {
    for (std::uint64_t row = y_; row <= y && row < height_; ++row) {
      const std::uint64_t from = row == y_ ? std::min(x_, width_) : 0;
      const std::uint64_t to = row == y ? std::min(x, width_) : width_;
      if (from >= to) continue;
      notes_->bmp.unset_by[why].MarkSpan(Column(from), Column(to), Row(row));
    }
  }

  TBitmap& image_;
  std::uint64_t width_, height_;
  const ColourTable& colours_;
  LoadNotes* notes_;
  // 64-bit: however many codes a file holds, the position cannot wrap.
  std::uint64_t x_ = 0, y_ = 0;
  std::uint8_t* row_ = nullptr;  // the image's row y_, none past the last
};

template <bool kNoting>
void Expand(TStream& in, std::uint64_t bytes, BmpKind kind, const ColourTable& colours,
            TBitmap& image, LoadNotes* notes) {
  const bool four_bit = kind == BmpKind::kRle4;
  ByteFeed feed(in, bytes);
  Cursor<kNoting> at(image, colours, notes);
  std::uint8_t count = 0, value = 0;
  while (!at.PastLastRow()) {
    if (!feed.NextByte(count) || !feed.NextByte(value)) return at.End(kGapByEndOfData);
    if (count > 0) {
      // A run: one index repeated, or at 4 bits two indices alternating.
      if (four_bit) {
        at.PutRun(count, PackedValue<4>(&value, 0), PackedValue<4>(&value, 1));
      } else {
        at.PutRun(count, value, value);
      }
      continue;
    }
    switch (value) {
      case kEndOfLine: at.NextLine(); break;
      case kEndOfBitmap: return at.End(kGapByEndOfPicture);
      case kDelta: {
        std::uint8_t dx = 0, dy = 0;
        if (!feed.NextByte(dx) || !feed.NextByte(dy)) return at.End(kGapByEndOfData);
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
            if (!feed.NextByte(byte)) return at.End(kGapByEndOfData);
          }
          at.Put(four_bit ? PackedValue<4>(&byte, i & 1) : byte);
        }
        if (data_bytes & 1) {
          if (!feed.NextByte(byte)) return at.End(kGapByEndOfData);
        }
        break;
      }
    }
  }
}

}  // namespace

void ExpandRunLength(TStream& in, std::uint64_t bytes, BmpKind kind, const ColourTable& colours,
                     TBitmap& image, LoadNotes* notes) {
  if (notes == nullptr) return Expand<false>(in, bytes, kind, colours, image, nullptr);
  Expand<true>(in, bytes, kind, colours, image, notes);
}

}  // namespace dravex
