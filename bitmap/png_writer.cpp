// Writing a PNG file: the signature, IHDR, the image data deflated by zlib
// into IDAT chunks of at most kIdatBytes as the deflate stream fills them,
// IEND. Each row is filtered by the filter whose output has the least sum of
// absolute values, taken as signed bytes: the usual heuristic, which costs
// five passes over a row and suits flat drawings and painted templates
// alike.
#include "bitmap/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "bitmap/be_bytes.h"
#include "bitmap/png_filters.h"
#include "bitmap/png_format.h"
#include "platform/errors.h"
#include "platform/file_stream.h"

namespace dravex {

namespace {

constexpr std::size_t kIdatBytes = std::size_t{1} << 16;

// The CRC of a chunk laid out at p as length, type, `length` bytes of data
// and room for the CRC, which is filled in.
void SealChunk(std::uint8_t* p, std::uint32_t length) {
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), p + 4, static_cast<uInt>(length + 4));
  PutBigEndian32(p + 8 + length, static_cast<std::uint32_t>(crc));
}

// The byte filter `type` makes of raw byte i of the row, bpp bytes a pixel,
// `prior` the row above (all 0 above the first row).
std::uint8_t Filtered(int type, const std::uint8_t* raw, const std::uint8_t* prior, std::size_t i,
                      std::size_t bpp) {
  const std::uint8_t left = i >= bpp ? raw[i - bpp] : 0;
  const std::uint8_t up_left = i >= bpp ? prior[i - bpp] : 0;
  return static_cast<std::uint8_t>(
      raw[i] - Predict(static_cast<std::uint8_t>(type), left, prior[i], up_left));
}

// Writes the filtered first byte and the row into `out` (1 + size bytes).
void FilterRow(const std::uint8_t* raw, const std::uint8_t* prior, std::size_t size,
               std::size_t bpp, std::uint8_t* out) {
  std::uint64_t sums[5] = {};
  for (std::size_t i = 0; i < size; ++i) {
    for (int type = 0; type < 5; ++type) {
      const auto value = static_cast<std::int8_t>(Filtered(type, raw, prior, i, bpp));
      sums[type] += static_cast<std::uint64_t>(value < 0 ? -int{value} : int{value});
    }
  }
  const int best = static_cast<int>(std::min_element(sums, sums + 5) - sums);
  out[0] = static_cast<std::uint8_t>(best);
  for (std::size_t i = 0; i < size; ++i) out[1 + i] = Filtered(best, raw, prior, i, bpp);
}

// The deflate stream of one image, ended however the writing ends.
class Deflater {
 public:
  explicit Deflater(const ByteSink& sink) : sink_(sink), chunk_(8 + kIdatBytes + 4) {
    if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK) {
      Raise<EOutOfResources>(kOutOfSystemResources);
    }
    Restart();
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Deflates the bytes; with `last`, also ends the stream and sends what is
  // left.
  void Feed(const std::uint8_t* data, std::size_t size, bool last) {
    // zlib counts in uInt: a row past its range goes in parts.
    constexpr std::size_t kPart = std::size_t{1} << 30;
    do {
      const std::size_t part = std::min(size, kPart);
      size -= part;
      const int flush = last && size == 0 ? Z_FINISH : Z_NO_FLUSH;
      stream_.next_in = const_cast<Bytef*>(data);
      stream_.avail_in = static_cast<uInt>(part);
      data += part;
      for (;;) {
        const int result = deflate(&stream_, flush);
        if (result == Z_STREAM_ERROR) Raise<EOutOfResources>(kOutOfSystemResources);
        if (stream_.avail_out == 0) Send(kIdatBytes);
        if (result == Z_STREAM_END) {
          if (kIdatBytes - stream_.avail_out > 0) Send(kIdatBytes - stream_.avail_out);
          return;
        }
        // Without Z_FINISH the input is taken in full once there is room to
        // spare; with it, deflate goes on until the stream's end.
        if (flush != Z_FINISH && stream_.avail_in == 0 && stream_.avail_out > 0) break;
      }
    } while (size > 0);
  }

 private:
  void Restart() {
    stream_.next_out = chunk_.data() + 8;
    stream_.avail_out = static_cast<uInt>(kIdatBytes);
  }
  void Send(std::size_t length) {
    std::uint8_t* p = chunk_.data();
    PutBigEndian32(p, static_cast<std::uint32_t>(length));
    std::memcpy(p + 4, "IDAT", 4);
    SealChunk(p, static_cast<std::uint32_t>(length));
    sink_(p, 8 + length + 4);
    Restart();
  }

  const ByteSink& sink_;
  z_stream stream_{};
  PixelBuffer chunk_;
};

// The whole file: `fill` puts row y's raw bytes (top row first, `channels`
// bytes a pixel) into the buffer it is given.
template <class Fill>
void Encode(std::int32_t width, std::int32_t height, unsigned channels, const ByteSink& sink,
            const Fill& fill) {
  // Width and height are at least 1 and below 2^31, as the format wants them.
  const std::uint64_t row_bytes = static_cast<std::uint64_t>(width) * channels;
  if (row_bytes >= std::numeric_limits<std::size_t>::max() / 4) {
    Raise<EOutOfResources>(kOutOfSystemResources);
  }
  const auto size = static_cast<std::size_t>(row_bytes);

  std::uint8_t head[8 + 8 + 13 + 4];
  std::memcpy(head, kPngSignature, 8);
  std::uint8_t* ihdr = head + 8;
  PutBigEndian32(ihdr, 13);
  std::memcpy(ihdr + 4, "IHDR", 4);
  PutBigEndian32(ihdr + 8, static_cast<std::uint32_t>(width));
  PutBigEndian32(ihdr + 12, static_cast<std::uint32_t>(height));
  ihdr[16] = 8;                      // bits per channel
  ihdr[17] = channels == 4 ? 6 : 2;  // colour type: RGBA, RGB
  ihdr[18] = 0;                      // deflate
  ihdr[19] = 0;                      // the five filters, chosen per row
  ihdr[20] = 0;                      // not interlaced
  SealChunk(ihdr, 13);
  sink(head, sizeof head);

  // The row read, the one above it (0 above the first) and the filtered row.
  PixelBuffer raw(size), prior(size), filtered(size + 1);
  Deflater deflater(sink);
  for (std::int32_t y = 0; y < height; ++y) {
    fill(y, raw.data());
    FilterRow(raw.data(), prior.data(), size, channels, filtered.data());
    deflater.Feed(filtered.data(), size + 1, y + 1 == height);
    std::swap(raw, prior);
  }

  std::uint8_t end[12];
  PutBigEndian32(end, 0);
  std::memcpy(end + 4, "IEND", 4);
  SealChunk(end, 0);
  sink(end, sizeof end);
}

// A PNG has at least one pixel, and the rows EncodeImage reads are 24-bit
// ones: checked once, before anything is written or made.
void CheckSavable(const TBitmap& image) {
  if (image.Empty() || image.PixelFormat() != TPixelFormat::pf24bit) {
    Raise<EInvalidGraphic>(kInvalidBitmap);
  }
}

// The file of a checked image, or of a picture, which is always savable.
void EncodeImage(const TBitmap& image, const ByteSink& sink) {
  const auto width = static_cast<std::size_t>(image.Width());
  Encode(image.Width(), image.Height(), 3, sink, [&](std::int32_t y, std::uint8_t* row) {
    // The image's rows are blue, green, red.
    const std::uint8_t* bgr = image.ScanLine(y);
    for (std::size_t x = 0; x < width; ++x) {
      row[3 * x] = bgr[3 * x + 2];
      row[3 * x + 1] = bgr[3 * x + 1];
      row[3 * x + 2] = bgr[3 * x];
    }
  });
}

void EncodeImage(const RgbaPicture& picture, const ByteSink& sink) {
  const std::size_t size = static_cast<std::size_t>(picture.Width()) * 4;
  Encode(picture.Width(), picture.Height(), 4, sink,
         [&](std::int32_t y, std::uint8_t* row) { std::memcpy(row, picture.Row(y), size); });
}

template <class Picture>
void SaveToPath(const Picture& picture, const std::string& path, bool replace) {
  TFileStream file(path, replace ? FileMode::kCreate : FileMode::kCreateNew);
  EncodeImage(picture,
              [&](const std::uint8_t* data, std::size_t size) { file.WriteBuffer(data, size); });
  file.Commit();
}

}  // namespace

RgbaPicture::RgbaPicture(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
  if (width < 1 || height < 1) Raise<EInvalidGraphic>(kInvalidBitmap);
  const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
  if (h > std::numeric_limits<std::size_t>::max() / 4 / w) {
    Raise<EOutOfResources>(kOutOfSystemResources);
  }
  pixels_ = PixelBuffer(static_cast<std::size_t>(w * h * 4));
}

void RgbaPicture::Set(int x, int y, Colour colour, std::uint8_t alpha) {
  std::uint8_t* p = pixels_.data() + Offset(x, y);
  p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = alpha;
}

Colour RgbaPicture::ColourAt(int x, int y) const {
  const std::uint8_t* p = pixels_.data() + Offset(x, y);
  return {p[0], p[1], p[2]};
}

void SavePngToSink(const TBitmap& image, const ByteSink& sink) {
  CheckSavable(image);
  EncodeImage(image, sink);
}

void SavePngToSink(const RgbaPicture& picture, const ByteSink& sink) { EncodeImage(picture, sink); }

void SavePng(const TBitmap& image, const std::string& path, bool replace) {
  CheckSavable(image);
  SaveToPath(image, path, replace);
}

void SavePng(const RgbaPicture& picture, const std::string& path, bool replace) {
  SaveToPath(picture, path, replace);
}

}  // namespace dravex
