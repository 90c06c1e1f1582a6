/*
 * Keeps what a load finds about single pixels as bit sets, one bit per pixel in row order, 64 to a
 * word. Reset sizes a set and empties it, and the first non-empty span marked allocates its words,
 * so an unmarked set tests false everywhere. Begin or BeginBmp has to run before marking, because
 * the stored width places each bit.
 */
#include "bitmap/load_notes.h"

#include <algorithm>

namespace dravex {

void PixelMarks::Reset(std::int32_t width, std::int32_t height) {
  width_ = static_cast<std::uint64_t>(std::max(width, 0));
  height_ = static_cast<std::uint64_t>(std::max(height, 0));
  bits_.clear();
  bits_.shrink_to_fit();
}

void PixelMarks::MarkSpan(std::int32_t x0, std::int32_t x1, std::int32_t y) {
  if (x0 >= x1) return;
  // The loader's geometry caps width x height far below 2^64 bits.
  if (bits_.empty()) bits_.assign((width_ * height_ + 63) / 64, 0);
  const std::uint64_t row = static_cast<std::uint64_t>(y) * width_;
  // At width 100, columns 20 to 99 of row 1 are bits 120 to 199: 120 to 127 are set singly, 128 to
  // 191 as one word, 192 to 199 singly.
  for (std::uint64_t i = row + static_cast<std::uint64_t>(x0),
                     end = row + static_cast<std::uint64_t>(x1);
       i < end;) {
    // Whole words where the span covers them.
    if (i % 64 == 0 && end - i >= 64) {
      bits_[i / 64] = ~std::uint64_t{0};
      i += 64;
    } else {
      bits_[i / 64] |= std::uint64_t{1} << (i % 64);
      ++i;
    }
  }
}

bool PixelMarks::Test(std::int32_t x, std::int32_t y) const {
  if (bits_.empty()) return false;
  const std::uint64_t i = static_cast<std::uint64_t>(y) * width_ + static_cast<std::uint64_t>(x);
  return ((bits_[i / 64] >> (i % 64)) & 1) != 0;
}

void PixelMarks::Clear(const PixelMarks& other) {
  // A set never marked has no words, so as `other` it fails the size test and clears nothing.
  if (bits_.empty() || other.bits_.size() != bits_.size()) return;
  for (std::size_t i = 0; i < bits_.size(); ++i) bits_[i] &= ~other.bits_[i];
}

bool BmpNotes::Unset(std::int32_t x, std::int32_t y) const {
  return std::any_of(unset_by.begin(), unset_by.end(),
                     [&](const PixelMarks& marks) { return marks.Test(x, y); });
}

void LoadNotes::BeginBmp(BmpKind picture_kind, std::int32_t picture_width,
                         std::int32_t picture_height) {
  Begin(picture_width, picture_height);
  bmp.kind = picture_kind;
  bmp.missing_pixels.Reset(width, height);
  for (PixelMarks& marks : bmp.unset_by) marks.Reset(width, height);
}

void LoadNotes::Begin(std::int32_t picture_width, std::int32_t picture_height) {
  width = picture_width;
  height = picture_height;
  past_table.Reset(width, height);
  not_opaque.Reset(width, height);
}

}  // namespace dravex
