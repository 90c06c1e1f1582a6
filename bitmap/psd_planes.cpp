#include "bitmap/psd_planes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/byte_feed.h"
#include "bitmap/load_notes.h"
#include "bitmap/psd_header.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace dravex {

namespace {

// PackBits codes, by their header byte: 0 to 127 copy that many bytes and
// one more, 129 to 255 repeat the next byte 257 - code times, and 128 does
// nothing.
constexpr std::uint8_t kPackBitsNoOp = 128;

// Deflate makes at most 1032 bytes of each byte it reads (a match of 258
// bytes coded in 2 bits at best): a little more is taken, so
// that no file that can hold its rows is refused by this bound.
constexpr std::uint64_t kMostInflation = 1100;

// Bytes of compressed input read at a time.
constexpr std::size_t kInputBlock = 64 * 1024;

std::string At(unsigned channel, std::uint32_t y) {
  return "in channel " + std::to_string(channel) + " at row " + std::to_string(y);
}

[[noreturn]] void EndsEarly(LoadNotes* notes, unsigned channel, std::uint32_t y) {
  RefusePsd(notes, "its image data ends early, " + At(channel, y) + ": the file ends there");
}

// Row bytes out of the feed, in pieces it can hand out whole.
void TakeRow(ByteFeed& feed, std::uint8_t* row, std::size_t count) {
  while (count > 0) {
    const std::size_t piece = std::min(count, ByteFeed::kBlockBytes);
    std::memcpy(row, feed.Next(piece), piece);
    row += piece;
    count -= piece;
  }
}

void ReadRaw(TStream& in, const PlaneShape& shape, PlaneSink& sink, LoadNotes* notes) {
  // Width, height and channels are bounded by the header: no wrap in 64 bits.
  const std::uint64_t row_bytes = shape.RowBytes();
  const std::uint64_t plane = row_bytes * shape.height;
  const std::uint64_t have = in.Remaining();
  if (have < plane * shape.channels) {
    const std::uint64_t rows = have / row_bytes;
    EndsEarly(notes, static_cast<unsigned>(rows / shape.height),
              static_cast<std::uint32_t>(rows % shape.height));
  }
  sink.Begin();
  std::vector<std::uint8_t> row(static_cast<std::size_t>(row_bytes));
  const auto feed = std::make_unique<ByteFeed>(in, plane * shape.wanted);
  for (unsigned c = 0; c < shape.wanted; ++c) {
    for (std::uint32_t y = 0; y < shape.height; ++y) {
      TakeRow(*feed, row.data(), row.size());
      sink.Row(c, y, row.data());
    }
  }
}

void ReadPackBits(TStream& in, const PlaneShape& shape, PlaneSink& sink, LoadNotes* notes) {
  const unsigned count_bytes = shape.big ? 4 : 2;
  const std::uint64_t entries = std::uint64_t{shape.height} * shape.channels;
  const std::uint64_t table_bytes = entries * count_bytes;
  if (in.Remaining() < table_bytes) {
    RefusePsd(
        notes,
        "its image data ends early, in its table of PackBits byte counts: the file ends there");
  }
  const std::uint64_t data_bytes = in.Remaining() - table_bytes;
  // The wanted channels' counts, one a row: at most four a row of the
  // picture, whose own rows take more.
  std::vector<std::uint32_t> counts(
      static_cast<std::size_t>(std::uint64_t{shape.height} * shape.wanted));
  std::uint64_t total = 0, wanted_total = 0;
  {
    const auto table = std::make_unique<ByteFeed>(in, table_bytes);
    for (unsigned c = 0; c < shape.channels; ++c) {
      for (std::uint32_t y = 0; y < shape.height; ++y) {
        const std::uint8_t* p = table->Next(count_bytes);
        std::uint32_t count = 0;
        for (unsigned i = 0; i < count_bytes; ++i) count = (count << 8) | p[i];
        total += count;
        if (total > data_bytes) EndsEarly(notes, c, y);
        if (c < shape.wanted) {
          counts[std::size_t{c} * shape.height + y] = count;
          wanted_total = total;
        }
      }
    }
  }
  sink.Begin();
  std::vector<std::uint8_t> row(static_cast<std::size_t>(shape.RowBytes()));
  const auto feed = std::make_unique<ByteFeed>(in, wanted_total);
  for (unsigned c = 0; c < shape.wanted; ++c) {
    for (std::uint32_t y = 0; y < shape.height; ++y) {
      const std::uint32_t count = counts[std::size_t{c} * shape.height + y];
      const char* why = nullptr;
      switch (UnpackRow(*feed, count, row.data(), row.size())) {
        case PackedRow::kWhole: break;
        case PackedRow::kPastRow: why = "unpacks past the row's end"; break;
        case PackedRow::kPastCount: why = "needs bytes past its byte count"; break;
        case PackedRow::kShort: why = "unpacks to less than its row"; break;
      }
      if (why != nullptr) {
        RefusePsd(notes, "its PackBits image data " + At(c, y) + " (" + std::to_string(count) +
                             " bytes) " + why);
      }
      sink.Row(c, y, row.data());
    }
  }
}

// zlib's inflation, ended however the reading ends.
struct Inflation {
  z_stream stream{};
  Inflation() {
    if (inflateInit(&stream) != Z_OK) Raise<EOutOfResources>(kOutOfSystemResources);
  }
  ~Inflation() { inflateEnd(&stream); }
  Inflation(const Inflation&) = delete;
  Inflation& operator=(const Inflation&) = delete;
};

// Each row a delta of the one before it, at the depth's own width: 16-bit
// samples are big-endian words.
void UndoPrediction(std::uint8_t* row, std::size_t row_bytes, std::uint16_t depth) {
  if (depth == 16) {
    for (std::size_t i = 2; i + 1 < row_bytes; i += 2) {
      const unsigned sum =
          ((unsigned{row[i]} << 8) | row[i + 1]) + ((unsigned{row[i - 2]} << 8) | row[i - 1]);
      row[i] = static_cast<std::uint8_t>(sum >> 8);
      row[i + 1] = static_cast<std::uint8_t>(sum);
    }
    return;
  }
  for (std::size_t i = 1; i < row_bytes; ++i)
    row[i] = static_cast<std::uint8_t>(row[i] + row[i - 1]);
}

// One zlib stream for all the channels, as the format's description has
// it; a stream that ends with rows still to come is followed by the next,
// so that a stream a channel reads the same.
void ReadZip(TStream& in, const PlaneShape& shape, bool predicted, PlaneSink& sink,
             LoadNotes* notes) {
  const std::uint64_t planes = shape.RowBytes() * shape.height * shape.channels;
  if (in.Remaining() < planes / kMostInflation) {
    RefusePsd(notes, "its image data ends early: " + std::to_string(in.Remaining()) +
                         " bytes of zip data cannot inflate to the " + std::to_string(planes) +
                         " bytes of its channels");
  }
  sink.Begin();
  std::vector<std::uint8_t> row(static_cast<std::size_t>(shape.RowBytes()));
  std::vector<std::uint8_t> input(kInputBlock);
  Inflation zip;
  z_stream& z = zip.stream;
  bool ended = false;  // the last call to inflate ended its stream
  for (unsigned c = 0; c < shape.channels; ++c) {
    for (std::uint32_t y = 0; y < shape.height; ++y) {
      z.next_out = row.data();
      z.avail_out = static_cast<uInt>(row.size());
      while (z.avail_out > 0) {
        if (z.avail_in == 0) {
          const auto count =
              static_cast<std::size_t>(std::min<std::uint64_t>(in.Remaining(), input.size()));
          if (count == 0) EndsEarly(notes, c, y);
          in.ReadBuffer(input.data(), count);
          z.next_in = input.data();
          z.avail_in = static_cast<uInt>(count);
        }
        const int result = inflate(&z, Z_NO_FLUSH);
        ended = result == Z_STREAM_END;
        if (ended && z.avail_out > 0) {
          inflateReset(&z);
        } else if (!ended && result != Z_OK && result != Z_BUF_ERROR) {
          RefusePsd(notes, "its zip-compressed image data does not inflate " + At(c, y) +
                               ": zlib says " + (z.msg != nullptr ? z.msg : "the data is damaged"));
        }
      }
      if (predicted) UndoPrediction(row.data(), row.size(), shape.depth);
      if (c < shape.wanted) sink.Row(c, y, row.data());
    }
  }
  // The stream's end behind the last row: a file whose zip data stops
  // before it is still being written. Bytes coming out past the rows are
  // not inflated further.
  std::uint8_t past[256];
  while (!ended) {
    z.next_out = past;
    z.avail_out = sizeof past;
    if (z.avail_in == 0) {
      const auto count =
          static_cast<std::size_t>(std::min<std::uint64_t>(in.Remaining(), input.size()));
      if (count == 0) {
        RefusePsd(notes,
                  "its image data ends early, before the end of its zip stream: the file "
                  "ends there");
      }
      in.ReadBuffer(input.data(), count);
      z.next_in = input.data();
      z.avail_in = static_cast<uInt>(count);
    }
    const int result = inflate(&z, Z_NO_FLUSH);
    ended = result == Z_STREAM_END || z.avail_out < sizeof past;
    if (!ended && result != Z_OK && result != Z_BUF_ERROR) {
      RefusePsd(notes, std::string("its zip-compressed image data does not inflate at its end: "
                                   "zlib says ") +
                           (z.msg != nullptr ? z.msg : "the data is damaged"));
    }
  }
}

}  // namespace

void RefusePsd(LoadNotes* notes, const std::string& why) {
  if (notes != nullptr && notes->psd) notes->psd->fault = why;
  Raise<EInvalidGraphic>(kInvalidBitmap);
}

PackedRow UnpackRow(ByteFeed& feed, std::uint32_t count, std::uint8_t* row, std::size_t row_bytes) {
  std::size_t out = 0;
  std::uint32_t left = count;
  std::uint8_t code = 0;
  while (left > 0) {
    if (!feed.NextByte(code)) return PackedRow::kPastCount;
    --left;
    if (code < kPackBitsNoOp) {
      const std::size_t copies = std::size_t{code} + 1;
      if (left < copies) return PackedRow::kPastCount;
      if (row_bytes - out < copies) return PackedRow::kPastRow;
      std::memcpy(row + out, feed.Next(copies), copies);
      out += copies;
      left -= static_cast<std::uint32_t>(copies);
    } else if (code > kPackBitsNoOp) {
      const std::size_t repeats = 257 - std::size_t{code};
      if (left < 1) return PackedRow::kPastCount;
      if (row_bytes - out < repeats) return PackedRow::kPastRow;
      std::uint8_t value = 0;
      if (!feed.NextByte(value)) return PackedRow::kPastCount;
      --left;
      std::memset(row + out, value, repeats);
      out += repeats;
    }
  }
  return out == row_bytes ? PackedRow::kWhole : PackedRow::kShort;
}

void ReadPlanes(TStream& in, std::uint16_t compression, const PlaneShape& shape, PlaneSink& sink,
                LoadNotes* notes) {
  switch (compression) {
    case kPsdRaw: ReadRaw(in, shape, sink, notes); return;
    case kPsdPackBits: ReadPackBits(in, shape, sink, notes); return;
    case kPsdZip: ReadZip(in, shape, false, sink, notes); return;
    case kPsdZipPredicted: ReadZip(in, shape, true, sink, notes); return;
    default:
      RefusePsd(notes, "its image data declares compression " + std::to_string(compression) +
                           ", which Photoshop does not have");
  }
}

}  // namespace dravex
