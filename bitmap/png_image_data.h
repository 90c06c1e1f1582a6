// A PNG's image data: the zlib stream of the IDAT chunks inflated straight
// into the stored rows, several short rows a call to zlib, each row
// un-filtered against the one before it in its pass and handed to a
// RowSink; the interlace passes as data, so that an interlaced picture
// takes the same steps pass by pass.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/load_notes.h"
#include "bitmap/png_format.h"
#include "bitmap/png_header.h"

namespace dravex {

// Takes each un-filtered stored row: `count` stored pixels of pass `pass`,
// in template row y.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void Row(const std::uint8_t* pixels, std::int32_t y, const PngPass& pass,
                   std::size_t count) = 0;
  // A sink that undoes the filter itself, straight into the picture, is
  // handed the filtered rows instead (Filtered), and no row before them
  // is kept for it.
  virtual bool TakesFiltered() const { return false; }
  virtual void Filtered(std::uint8_t, const std::uint8_t*, std::int32_t, std::size_t) {}
};

// Bytes of one stored row of `width` pixels, its filter byte included.
inline std::uint64_t StoredRowBytes(std::uint64_t width, unsigned pixel_bits) {
  return 1 + (width * pixel_bits + 7) / 8;
}

// The stored rows in the order the image data holds them, pass by pass,
// filled by inflate in place: into a window of as many whole rows as fit
// in 32 KiB (one, when a row is longer), each un-filtered there once it is
// complete. Besides the window, the row before it is kept, for the sinks
// that need it; each is of the widest pass's size. The header's sizes are
// checked before, and nothing is written before the data comes.
class StoredRows {
 public:
  StoredRows(const PngHeader& header, std::span<const PngPass> passes, RowSink& sink,
             LoadNotes* notes);

  bool Done() const { return pass_ >= passes_.size(); }

  // Where inflate writes next, and how much room the window has left: the
  // rest of the row being filled and of as many rows after it, in its pass,
  // as the window holds.
  std::uint8_t* Space() { return window_.data() + filled_; }
  std::size_t Room() const;

  // Takes `count` more bytes; each row they complete goes to the sink, in
  // order. Refuses a row whose filter type PNG does not have.
  void Took(std::size_t count);

  // The stored row being filled, in words: "row 12 of 40", "row 3 of 40
  // in interlace pass 5 of 7"; rows of the picture, 0 the top row. "the
  // end, after its last row" once every row is taken.
  std::string Where() const;

 private:
  struct PassSize {
    std::uint32_t width = 0, height = 0;
  };
  void NextPass();

  const PngHeader& header_;
  std::span<const PngPass> passes_;
  RowSink& sink_;
  LoadNotes* notes_;
  unsigned pixel_bits_;
  using Unfilter = void (*)(std::uint8_t* row, const std::uint8_t* prior, std::size_t n);
  const std::array<Unfilter, kFilterPaeth + 1>& unfilters_;
  std::size_t window_rows_ = 1;
  PixelBuffer window_, prior_;
  bool taken_any_ = false;
  std::size_t pass_ = 0;
  PassSize size_;
  std::size_t row_bytes_ = 0, filled_ = 0;
  std::uint32_t row_in_pass_ = 0;
};

// zlib's inflate, fed the IDAT chunks' data as it is read and writing into
// the stored rows; once they are full, what still comes out is checked and
// dropped, up to 1 MiB: a stream that goes on past that is not inflated
// further, as its rows are all the picture takes.
class ImageData {
 public:
  // EOutOfResources when zlib has no memory for its state.
  ImageData(StoredRows& rows, LoadNotes* notes);
  ~ImageData() { inflateEnd(&stream_); }
  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;

  // Inflates the next `count` bytes of the stream. Refuses data that does
  // not inflate, naming the row (or the end, after the last row).
  void Feed(const std::uint8_t* data, std::size_t count);

  // How the stream has ended so far; once every chunk is read, how it ended.
  PngDataEnd End() const;

 private:
  StoredRows& rows_;
  LoadNotes* notes_;
  z_stream stream_{};
  bool ended_ = false;
  std::uint64_t past_rows_ = 0;  // bytes inflated past the last row
  std::uint8_t spill_[4096] = {};
};

}  // namespace dravex
