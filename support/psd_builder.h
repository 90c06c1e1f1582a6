// Photoshop files (PSD, PSB) built section by section, each as a test
// wants it: sound, or with the one fault a case is about. The layer and
// mask section may be a length of zeros that is never held in memory
// (PsdPieces, PiecesStream), so that a file of many megabytes of layers
// costs a test nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/psd_header.h"
#include "platform/stream.h"
#include "support/files.h"

namespace dravex::test {

struct PsdResource {
  std::uint16_t id = 0;
  Bytes data;
  std::string name;  // its Pascal name, padded to an even length
};

struct PsdFile {
  // Version 1 (PSD) or 2 (PSB): the lengths of the layer section and the
  // PackBits counts follow it.
  PsdHeader header{1, 3, 1, 1, 8, kPsdRgb};
  Bytes colour_mode_data;  // an indexed picture's 768-byte colour table
  std::vector<PsdResource> resources;
  // The layer and mask section's bytes behind its length, as given; when
  // not set, with layer_count, a layer info holding that count and then
  // layer_filler zeros; with neither, an empty section.
  std::optional<Bytes> layer_section;
  std::optional<std::int16_t> layer_count;
  std::uint64_t layer_filler = 0;
  std::uint16_t compression = kPsdRaw;
  // Each channel's rows one after another, unpacked: ((width x depth + 7)
  // / 8) bytes a row. Encoded as `compression` says.
  std::vector<Bytes> planes;
  // zip (2, 3): one zlib stream a channel, not one for them all.
  bool zip_stream_per_channel = false;
  // The bytes behind the compression field, in place of the planes'.
  std::optional<Bytes> image_data;
};

// A file in three pieces: its bytes up to the layer filler, the filler's
// length (zeros), and its bytes behind it.
struct PsdPieces {
  Bytes head;
  std::uint64_t filler = 0;
  Bytes tail;
};

PsdPieces BuildPsdPieces(const PsdFile& file);
// The whole file, the filler written out.
Bytes BuildPsd(const PsdFile& file);

// The image data behind the compression field: the planes as the file's
// compression stores them (PackBits: the table of counts, then the rows).
Bytes EncodePlanes(const PsdFile& file);
// One row packed by PackBits: runs of three or more as repeats, the rest as
// literals, at most 128 bytes a code.
Bytes PackBitsRow(const Bytes& row);

// Resource 1057's data, saying whether the file has its merged picture.
Bytes VersionInfo(bool has_merged_picture);
Bytes BigEndian16(std::uint16_t v);

// The file of the pieces, read from memory and zeros, counting the bytes it
// hands out: a stream of any length that holds only head and tail.
class PiecesStream : public TStream {
 public:
  explicit PiecesStream(const PsdPieces& pieces);
  std::size_t Read(void* buffer, std::size_t count) override;
  std::uint64_t BytesRead() const { return bytes_read_; }

 protected:
  void SeekTo(std::uint64_t position) override { position_ = position; }

 private:
  const PsdPieces& pieces_;
  std::uint64_t bytes_read_ = 0;
};

}  // namespace dravex::test
