/*
 * Writes Photoshop files as bytes from a PsdFile, taking its fields at their word so that a test
 * can make them disagree. BuildPsdPieces lays down header, colour data, resources, layer section
 * and image data in that order, and EncodePlanes makes the image data unless the test gives its
 * own. A long run of layer zeros is kept only as a length between head and tail: BuildPsd writes
 * it out, while PiecesStream produces it during reading.
 */
#include "support/psd_builder.h"

#include <algorithm>
#include <cstring>

#include "support/png_builder.h"

namespace dravex::test {
namespace {

// Most significant byte first: 0x0102 in two bytes gives 01 02. Bits above the given width are
// dropped.
void Put(Bytes& out, std::uint64_t v, unsigned bytes) {
  for (unsigned i = bytes; i-- > 0;) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Rounds up to whole bytes: 10 pixels of depth 1 take 2 bytes.
std::size_t PlaneRowBytes(const PsdHeader& h) {
  return (static_cast<std::size_t>(h.width) * h.depth + 7) / 8;
}

// Each row the delta of the one before it, at the depth's width.
Bytes Predicted(Bytes plane, std::size_t row_bytes, std::uint16_t depth) {
  for (std::size_t start = 0; start + row_bytes <= plane.size(); start += row_bytes) {
    std::uint8_t* row = plane.data() + start;
    if (depth == 16) {
      // Goes from right to left so that the left neighbour is still the original value, and leaves
      // the first sample as it is. Samples are big-endian and the difference wraps: 0x0100
      // followed by 0x00FF stores 0xFFFF. An odd last byte is left alone.
      for (std::size_t i = row_bytes & ~std::size_t{1}; i >= 4; i -= 2) {
        const unsigned word =
            ((unsigned{row[i - 2]} << 8) | row[i - 1]) - ((unsigned{row[i - 4]} << 8) | row[i - 3]);
        row[i - 2] = static_cast<std::uint8_t>(word >> 8);
        row[i - 1] = static_cast<std::uint8_t>(word);
      }
    } else {
      // Every depth other than 16 is taken byte by byte, again from the right: 10, 13, 12 becomes
      // 10, 3, 255.
      for (std::size_t i = row_bytes; i-- > 1;)
        row[i] = static_cast<std::uint8_t>(row[i] - row[i - 1]);
    }
  }
  return plane;
}

}  // namespace

Bytes BigEndian16(std::uint16_t v) {
  Bytes out;
  Put(out, v, 2);
  return out;
}

Bytes VersionInfo(bool has_merged_picture) {
  Bytes out;
  Put(out, 1, 4);
  out.push_back(has_merged_picture ? 1 : 0);
  return out;
}

// Example: 1 1 2 2 2 starts with a run of only two, so it gives the literal 1, 1, 1 (length code,
// then two bytes) and then the repeat 254, 2.
Bytes PackBitsRow(const Bytes& row) {
  Bytes out;
  std::size_t i = 0;
  while (i < row.size()) {
    std::size_t run = 1;
    while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 3) {
      // A repeat code is 257 less the length: 254 for 3 bytes, 129 for 128.
      out.push_back(static_cast<std::uint8_t>(257 - run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // A literal up to the next run of three.
    std::size_t end = i;
    // Pairs stay inside the literal. The loop takes at least one byte, since a run of three at i
    // was handled above, so the outer loop moves on.
    while (end < row.size() && end - i < 128 &&
           !(end + 2 < row.size() && row[end] == row[end + 1] && row[end] == row[end + 2])) {
      ++end;
    }
    // A literal code is its length less one, 0 to 127.
    out.push_back(static_cast<std::uint8_t>(end - i - 1));
    out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
               row.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  return out;
}

Bytes EncodePlanes(const PsdFile& file) {
  const std::size_t row_bytes = PlaneRowBytes(file.header);
  Bytes out;
  switch (file.compression) {
    case kPsdPackBits: {
      // The counts of all rows of all planes stand before the first packed row, so the two are
      // gathered apart and joined at the end.
      Bytes counts, rows;
      for (const Bytes& plane : file.planes) {
        for (std::size_t start = 0; start + row_bytes <= plane.size(); start += row_bytes) {
          const Bytes packed =
              PackBitsRow(Bytes(plane.begin() + static_cast<std::ptrdiff_t>(start),
                                plane.begin() + static_cast<std::ptrdiff_t>(start + row_bytes)));
          Put(counts, packed.size(), file.header.big() ? 4 : 2);
          Append(rows, packed);
        }
      }
      Append(out, counts);
      Append(out, rows);
      return out;
    }
    case kPsdZip:
    case kPsdZipPredicted: {
      Bytes all;
      for (const Bytes& plane : file.planes) {
        // Prediction works on each plane alone, also when all planes share one stream.
        const Bytes stored = file.compression == kPsdZipPredicted
                                 ? Predicted(plane, row_bytes, file.header.depth)
                                 : plane;
        if (file.zip_stream_per_channel) {
          Append(out, Deflated(stored));
        } else {
          Append(all, stored);
        }
      }
      if (!file.zip_stream_per_channel) out = Deflated(all);
      return out;
    }
    // A compression value outside the known ones is stored raw too, while the header field still
    // carries the value the test set.
    default:
      for (const Bytes& plane : file.planes) Append(out, plane);
      return out;
  }
}

// The filler is left out of head but counted in the lengths written there, so head and tail fit
// only with exactly that many zeros between them.
PsdPieces BuildPsdPieces(const PsdFile& file) {
  const PsdHeader& h = file.header;
  PsdPieces pieces;
  Bytes& out = pieces.head;
  out = {'8', 'B', 'P', 'S'};
  Put(out, h.version, 2);
  Put(out, 0, 6);
  Put(out, h.channels, 2);
  Put(out, h.height, 4);
  Put(out, h.width, 4);
  Put(out, h.depth, 2);
  Put(out, h.mode, 2);
  Put(out, file.colour_mode_data.size(), 4);
  Append(out, file.colour_mode_data);
  Bytes resources;
  for (const PsdResource& resource : file.resources) {
    Append(resources, {'8', 'B', 'I', 'M'});
    Put(resources, resource.id, 2);
    resources.push_back(static_cast<std::uint8_t>(resource.name.size()));
    resources.insert(resources.end(), resource.name.begin(), resource.name.end());
    // The length byte and the name together must be even, so a name of even length gets a zero; an
    // empty name takes two zero bytes.
    if (resource.name.size() % 2 == 0) resources.push_back(0);
    Put(resources, resource.data.size(), 4);
    Append(resources, resource.data);
    // The pad byte is not in the resource's own length, written above, but it does count in the
    // length of the whole section.
    if (resource.data.size() % 2 != 0) resources.push_back(0);
  }
  Put(out, resources.size(), 4);
  Append(out, resources);
  const unsigned length_bytes = h.big() ? 8 : 4;
  if (file.layer_section) {
    Put(out, file.layer_section->size(), length_bytes);
    Append(out, *file.layer_section);
  } else if (file.layer_count) {
    // The outer length covers the inner length field, the count and the filler. For version 1 with
    // a filler of 100 the two lengths are 106 and 102.
    Put(out, length_bytes + 2 + file.layer_filler, length_bytes);
    Put(out, 2 + file.layer_filler, length_bytes);
    // A negative count is written in two's complement: -1 becomes FF FF.
    Put(out, static_cast<std::uint16_t>(*file.layer_count), 2);
    pieces.filler = file.layer_filler;
  } else {
    Put(out, 0, length_bytes);
  }
  // Without filler everything goes into head and tail stays empty.
  Bytes& tail = pieces.filler > 0 ? pieces.tail : out;
  Put(tail, file.compression, 2);
  Append(tail, file.image_data ? *file.image_data : EncodePlanes(file));
  return pieces;
}

Bytes BuildPsd(const PsdFile& file) {
  const PsdPieces pieces = BuildPsdPieces(file);
  Bytes out = pieces.head;
  out.resize(out.size() + static_cast<std::size_t>(pieces.filler), 0);
  Append(out, pieces.tail);
  return out;
}

// Only a reference to the pieces is kept, so they must outlive the stream; a temporary will not
// do.
PiecesStream::PiecesStream(const PsdPieces& pieces) : pieces_(pieces) {
  size_ = pieces.head.size() + pieces.filler + pieces.tail.size();
}

std::size_t PiecesStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  const std::uint64_t head = pieces_.head.size(), tail_start = head + pieces_.filler;
  // Each turn serves one of the three regions, so a read may cross them. With a head of 100 and a
  // filler of 50, reading 70 bytes from position 90 takes 10, 50 and then 10 from the tail. At the
  // end the count returned is short.
  while (done < count && position_ < size_) {
    std::size_t take = 0;
    if (position_ < head) {
      take = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, head - position_));
      std::memcpy(out + done, pieces_.head.data() + position_, take);
    } else if (position_ < tail_start) {
      take =
          static_cast<std::size_t>(std::min<std::uint64_t>(count - done, tail_start - position_));
      std::memset(out + done, 0, take);
    } else {
      take = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, size_ - position_));
      std::memcpy(out + done, pieces_.tail.data() + (position_ - tail_start), take);
    }
    done += take;
    position_ += take;
  }
  // Counts bytes handed out, so skipping by a seek adds nothing and reading twice counts twice.
  bytes_read_ += done;
  return done;
}

}  // namespace dravex::test
