// The in-memory image: TBitmap, with the interface of Delphi's VCL bitmap
// class (Graphics unit) as far as the tool uses it.
//
// An image is empty (0 x 0, no pixels) or holds Width x Height pixels at its
// pixel format. Rows are reached by index from the top; they are stored
// bottom row first, as a BMP file keeps them, so that saving writes the
// storage as it stands. A row of the 24-bit format is Width pixels of blue,
// green, red, followed by padding up to the row stride.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bitmap/pixel_buffer.h"

namespace dravex {

enum class TPixelFormat {
  pfDevice,  // none set yet
  pf1bit,
  pf4bit,
  pf8bit,
  pf16bit,
  pf24bit,
  pf32bit,
};

class TStream;
struct LoadNotes;

// The largest pixel storage one image may take, in bytes. Any real template
// up to 16384 x 16384 at 32 bits per pixel (exactly this much) still loads;
// a header that asks for more, at the file's bit count or at 24 bits, is
// refused before anything is allocated. Loading takes the cap as a parameter
// (the fuzzer passes a lower one, to keep its runs small).
inline constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 30;

// Bytes of one stored row of width pixels at bits per pixel: rounded up to
// whole 32-bit words.
constexpr std::uint64_t RowStride(std::uint64_t width, std::uint64_t bits) {
  return ((width * bits + 31) & ~std::uint64_t{31}) / 8;
}

// Whether a width x height picture fits under `max_pixel_bytes` as the
// 24-bit image that every template becomes (rows of RowStride(width, 24)
// bytes): the one test of the cap for every reader and for TBitmap itself.
// Width and height below 2^32: nothing wraps.
constexpr bool Fits24BitStorage(std::uint64_t width, std::uint64_t height,
                                std::uint64_t max_pixel_bytes) {
  return height == 0 || RowStride(width, 24) <= max_pixel_bytes / height;
}

class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(TBitmap&&) noexcept;
  TBitmap& operator=(TBitmap&&) noexcept;

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  bool Empty() const { return pixels_.size() == 0; }
  TPixelFormat PixelFormat() const { return format_; }
  // Bytes of one stored row at the current pixel format.
  std::uint64_t Stride() const { return stride_; }

  // On an empty image the format is recorded; on a 24-bit image nothing
  // happens. Every loaded picture is a 24-bit image already: loading turns
  // each kind into 24-bit rows as it reads them.
  void SetPixelFormat(TPixelFormat format);

  // Width first, then height: once both are at least 1 the image holds its
  // pixels at 24 bits, every pixel white. Setting a value it already has
  // does nothing. EOutOfResources when the storage cannot be had.
  void SetWidth(std::int32_t width);
  void SetHeight(std::int32_t height);

  // Makes the image width x height pixels (both at least 1) at 24 bits,
  // every byte 0: black, the colour of whatever a file leaves unset. For
  // loading, which has bounded the size already and fills the rows.
  // EOutOfResources when the storage cannot be had.
  void MakeBlack(std::int32_t width, std::int32_t height);

  // Row `row` in place, 0 being the top row; EInvalidGraphicOperation
  // "Scan line index out of range" for any row outside 0 to Height - 1.
  std::uint8_t* ScanLine(std::int32_t row);
  const std::uint8_t* ScanLine(std::int32_t row) const;

  // Reads a BMP file of any kind the tool accepts into a 24-bit image; a
  // picture whose pixels would take more than max_pixel_bytes is not valid.
  // On failure the image keeps what it held. With `notes`, loading also
  // records the headers (kept also when it then fails) and what the picture
  // hides (bitmap/load_notes.h); the image is the same either way.
  void LoadFromFile(const std::string& path, std::uint64_t max_pixel_bytes = kMaxPixelBytes,
                    LoadNotes* notes = nullptr);
  // Reads a BMP file's bytes from the stream's position.
  void LoadFromStream(TStream& stream, std::uint64_t max_pixel_bytes = kMaxPixelBytes,
                      LoadNotes* notes = nullptr);
  // Reads a template by its first bytes (bitmap/template_reader.cpp, which
  // names every reader): a file that begins with the PNG signature as a PNG
  // picture of any kind (bitmap/png_reader.h), every other file as
  // LoadFromFile does. The pieces a skin holds stay BMP files only.
  void LoadTemplateFromFile(const std::string& path, std::uint64_t max_pixel_bytes = kMaxPixelBytes,
                            LoadNotes* notes = nullptr);
  // The same from the stream's first byte.
  void LoadTemplateFromStream(TStream& stream, std::uint64_t max_pixel_bytes = kMaxPixelBytes,
                              LoadNotes* notes = nullptr);
  // Writes the 24-bit image as a BMP file; an image without pixels writes an
  // empty file. An existing file of that name is replaced whole, and only
  // once the new one is complete.
  void SaveToFile(const std::string& path) const;
  // The same into a new file only: EFExistsError when anything has the name,
  // at the start or by the time the file is complete, and nothing replaced.
  void SaveToNewFile(const std::string& path) const;
  // The bytes SaveToFile writes, in memory.
  std::vector<std::uint8_t> SaveToBytes() const;
  // The same bytes handed to `sink` in runs, in order, with no copy made.
  void SaveToSink(const std::function<void(const std::uint8_t*, std::size_t)>& sink) const;

 private:
  void Save(const std::string& path, bool replace) const;
  void Allocate();
  std::size_t RowOffset(std::int32_t row) const;

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  TPixelFormat format_ = TPixelFormat::pfDevice;
  std::uint64_t stride_ = 0;
  PixelBuffer pixels_;
};

}  // namespace dravex
