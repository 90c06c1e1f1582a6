// The image data of a Photoshop file: its channels one after another, each
// all its rows, stored raw, packed by PackBits (a table of every row's byte
// count first) or through zlib, with or without a delta a row. The rows of
// the channels a picture uses are handed to a sink; the others are passed
// over, their bytes still accounted for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dravex {

class TStream;
class ByteFeed;
struct LoadNotes;

// EInvalidGraphic "Bitmap image is not valid", with `why` as the Photoshop
// notes' fault.
[[noreturn]] void RefusePsd(LoadNotes* notes, const std::string& why);

// The shape of the planes, checked by the header: width and height at least
// 1, depth 1, 8 or 16, channels 1 to 56.
struct PlaneShape {
  std::uint32_t width = 0, height = 0;
  std::uint16_t depth = 8;
  std::uint16_t channels = 1;
  bool big = false;     // PSB: 4-byte PackBits counts
  unsigned wanted = 1;  // channels 0 to wanted - 1 go to the sink
  // Bytes of one row of one channel: whole bytes for 1 bit a pixel.
  std::uint64_t RowBytes() const { return (std::uint64_t{width} * depth + 7) / 8; }
};

// Takes each row of the wanted channels, in the file's order.
class PlaneSink {
 public:
  virtual ~PlaneSink() = default;
  // Once the file is known to hold the data's bytes (for zip, at least as
  // many as could inflate to all the rows), before the first row: the
  // picture may be made now.
  virtual void Begin() = 0;
  // Row y (0 the top) of channel `channel`: RowBytes() bytes.
  virtual void Row(unsigned channel, std::uint32_t y, const std::uint8_t* bytes) = 0;
};

// How a PackBits row ended.
enum class PackedRow : std::uint8_t {
  kWhole,      // its bytes made exactly its row
  kPastRow,    // a code would write past the row's end
  kPastCount,  // a code needs bytes past the row's byte count
  kShort,      // its bytes made less than its row
};

// Unpacks one row of `count` packed bytes, which the feed holds, into
// row_bytes bytes at `row`. Reads at most `count` bytes and writes only
// inside the row.
PackedRow UnpackRow(ByteFeed& feed, std::uint32_t count, std::uint8_t* row, std::size_t row_bytes);

// Reads the image data from the stream's position, just behind its
// compression field, which is one of the four the format has. A file that
// ends inside the data is refused, saying in which channel and row
// (channels and rows counted from 0); so is a row that lies.
void ReadPlanes(TStream& in, std::uint16_t compression, const PlaneShape& shape, PlaneSink& sink,
                LoadNotes* notes);

}  // namespace dravex
