#include "bitmap/png_image_data.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "bitmap/png_chunks.h"
#include "bitmap/png_filters.h"
#include "platform/errors.h"

namespace dravex {

namespace {

// Stored rows inflated in one call, when they are shorter.
constexpr std::size_t kWindowBytes = 32 * 1024;

// Output inflated past the last row to find the stream's end; a stream
// that has not ended by then goes on.
constexpr std::uint64_t kPastRowsBytes = std::uint64_t{1} << 20;

// Each filter undone in place, given the row before it in its pass (all
// zero for a pass's first row). `Unit` is the bytes of a pixel, at least 1:
// a constant, so that the byte before a pixel's is one fixed step back.
void UnfilterNone(std::uint8_t*, const std::uint8_t*, std::size_t) {}

template <std::size_t Unit, int (*Predictor)(int, int, int)>
void UnfilterBy(std::uint8_t* row, const std::uint8_t* prior, std::size_t n) {
  for (std::size_t i = 0; i < std::min(Unit, n); ++i) {
    row[i] = static_cast<std::uint8_t>(row[i] + Predictor(0, prior[i], 0));
  }
  for (std::size_t i = Unit; i < n; ++i) {
    row[i] =
        static_cast<std::uint8_t>(row[i] + Predictor(row[i - Unit], prior[i], prior[i - Unit]));
  }
}

// The five filters by their type byte, for a pixel of `Unit` bytes.
using Unfilters =
    std::array<void (*)(std::uint8_t*, const std::uint8_t*, std::size_t), kFilterPaeth + 1>;
template <std::size_t Unit>
constexpr Unfilters kUnfilters = {UnfilterNone, UnfilterBy<Unit, SubPredictor>,
                                  UnfilterBy<Unit, UpPredictor>, UnfilterBy<Unit, AveragePredictor>,
                                  UnfilterBy<Unit, PaethPredictor>};

// The filters for the picture's pixel size, decided once: 1 byte (8 bits or
// fewer), 2, 3, 4, 6 or 8.
const Unfilters& UnfiltersFor(unsigned pixel_bits) {
  switch (pixel_bits) {
    case 16: return kUnfilters<2>;
    case 24: return kUnfilters<3>;
    case 32: return kUnfilters<4>;
    case 48: return kUnfilters<6>;
    case 64: return kUnfilters<8>;
    default: return kUnfilters<1>;
  }
}

}  // namespace

StoredRows::StoredRows(const PngHeader& header, std::span<const PngPass> passes, RowSink& sink,
                       LoadNotes* notes)
    : header_(header),
      passes_(passes),
      sink_(sink),
      notes_(notes),
      pixel_bits_(PixelBits(header)),
      unfilters_(UnfiltersFor(pixel_bits_)) {
  // Short rows are inflated several to a call, into a window of whole
  // rows; a long one alone.
  const auto widest = static_cast<std::size_t>(StoredRowBytes(header.width, pixel_bits_));
  window_rows_ = std::max<std::size_t>(1, kWindowBytes / widest);
  // Fresh zero pages, not touched before the data fills them: a header
  // alone takes no memory.
  window_ = PixelBuffer(window_rows_ * widest);
  // A sink that undoes the filters itself keeps the row above in the
  // picture.
  if (!sink.TakesFiltered()) prior_ = PixelBuffer(widest);
  pass_ = static_cast<std::size_t>(-1);
  NextPass();
}

std::size_t StoredRows::Room() const {
  const std::size_t rows = std::min<std::size_t>(window_rows_, size_.height - row_in_pass_);
  return rows * row_bytes_ - filled_;
}

void StoredRows::Took(std::size_t count) {
  filled_ += count;
  const std::uint8_t* above = prior_.data();
  std::size_t used = 0;  // bytes of the window's rows handed on
  while (!Done() && filled_ - used >= row_bytes_) {
    std::uint8_t* row = window_.data() + used;
    const std::uint8_t filter = row[0];
    if (filter > kFilterPaeth) {
      Refuse(notes_, "its image data's " + Where() + " has filter type " + std::to_string(filter) +
                         ", which PNG does not have");
    }
    const PngPass& pass = passes_[pass_];
    const auto y = static_cast<std::int32_t>(pass.y0 + row_in_pass_ * pass.dy);
    if (sink_.TakesFiltered()) {
      sink_.Filtered(filter, row + 1, y, size_.width);
    } else {
      unfilters_[filter](row + 1, above + 1, row_bytes_ - 1);
      sink_.Row(row + 1, y, pass, size_.width);
      above = row;
    }
    used += row_bytes_;
    taken_any_ = true;
    if (++row_in_pass_ == size_.height) {
      // The window holds no row past its pass (Room), so it is used up;
      // NextPass has made the row above the next pass's first zero.
      NextPass();
      filled_ = 0;
      return;
    }
  }
  if (used == 0) return;
  // The last row handed on is the next one's row above; the part of a row
  // behind it goes to the window's start.
  if (prior_.size() > 0) std::memcpy(prior_.data(), above, row_bytes_);
  filled_ -= used;
  std::memmove(window_.data(), window_.data() + used, filled_);
}

std::string StoredRows::Where() const {
  if (Done()) return "the end, after its last row";
  const PngPass& pass = passes_[pass_];
  std::string where = "row " + std::to_string(pass.y0 + row_in_pass_ * pass.dy) + " of " +
                      std::to_string(header_.height);
  if (passes_.size() > 1) {
    where +=
        " in interlace pass " + std::to_string(pass_ + 1) + " of " + std::to_string(passes_.size());
  }
  return where;
}

void StoredRows::NextPass() {
  for (++pass_; pass_ < passes_.size(); ++pass_) {
    // One pass's size: its pixels across and its rows; a small picture's
    // pass may have none.
    const PngPass& pass = passes_[pass_];
    size_ = {};
    if (header_.width > pass.x0) size_.width = (header_.width - pass.x0 + pass.dx - 1) / pass.dx;
    if (header_.height > pass.y0) size_.height = (header_.height - pass.y0 + pass.dy - 1) / pass.dy;
    if (size_.width == 0 || size_.height == 0) continue;
    row_bytes_ = static_cast<std::size_t>(StoredRowBytes(size_.width, pixel_bits_));
    row_in_pass_ = 0;
    // The row before a pass's first is all zero: the fresh storage is
    // already, and is left untouched until data comes.
    if (prior_.size() > 0 && taken_any_) std::memset(prior_.data(), 0, row_bytes_);
    return;
  }
}

ImageData::ImageData(StoredRows& rows, LoadNotes* notes) : rows_(rows), notes_(notes) {
  if (inflateInit(&stream_) != Z_OK) Raise<EOutOfResources>(kOutOfSystemResources);
}

PngDataEnd ImageData::End() const {
  if (ended_) return PngDataEnd::kWhole;
  return past_rows_ == kPastRowsBytes ? PngDataEnd::kGoesOn : PngDataEnd::kEndMissing;
}

void ImageData::Feed(const std::uint8_t* data, std::size_t count) {
  stream_.next_in = const_cast<Bytef*>(data);
  stream_.avail_in = static_cast<uInt>(count);
  while (stream_.avail_in > 0 && !ended_ && past_rows_ < kPastRowsBytes) {
    const bool past = rows_.Done();
    std::uint8_t* out = past ? spill_ : rows_.Space();
    const std::size_t room = std::min<std::size_t>(
        past ? std::min<std::uint64_t>(sizeof spill_, kPastRowsBytes - past_rows_) : rows_.Room(),
        UINT_MAX);
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(room);
    const int result = inflate(&stream_, Z_NO_FLUSH);
    // What came out is taken first, so that a fault in the check value
    // behind the last row names the end, not that row.
    const std::size_t made = room - stream_.avail_out;
    if (past) {
      past_rows_ += made;
    } else {
      rows_.Took(made);
    }
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
      if (result == Z_MEM_ERROR) Raise<EOutOfResources>(kOutOfSystemResources);
      Refuse(notes_, "its image data does not inflate at " + rows_.Where() + ": zlib says " +
                         (stream_.msg != nullptr ? stream_.msg : "the data is damaged"));
    }
    if (result == Z_STREAM_END) ended_ = true;
    if (result == Z_BUF_ERROR) break;  // no progress can be made
  }
}

}  // namespace dravex
