#include "bench/layered_templates.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "support/png_builder.h"

namespace dravex::bench {
namespace {

using test::Bytes;
using test::PixelFn;
using test::Rgb;

void PutBigEndian(Bytes& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// One row of a channel in PackBits: runs of three or more equal bytes as a repeat code, the rest
// as literal codes, at most 128 bytes a code.
void PackRow(const std::uint8_t* row, std::size_t count, Bytes& out) {
  for (std::size_t i = 0; i < count;) {
    std::size_t run = 1;
    while (i + run < count && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 3) {
      out.push_back(static_cast<std::uint8_t>(1 - static_cast<int>(run)));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    const std::size_t start = i;
    while (i < count && i - start < 128 &&
           !(count - i >= 3 && row[i] == row[i + 1] && row[i] == row[i + 2])) {
      ++i;
    }
    out.push_back(static_cast<std::uint8_t>(i - start - 1));
    out.insert(out.end(), row + start, row + i);
  }
}

// The picture's red, green and blue planes, one after the other.
Bytes Planes(int width, int height, const PixelFn& picture) {
  const auto plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  Bytes planes(3 * plane);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = picture(x, y);
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x);
      planes[at] = c.r;
      planes[plane + at] = c.g;
      planes[2 * plane + at] = c.b;
    }
  }
  return planes;
}

// An image resource: its signature, ID, an empty name padded to 2 bytes, and its data padded to
// an even length.
void PutResource(Bytes& out, std::uint16_t id, const Bytes& data) {
  Append(out, {'8', 'B', 'I', 'M'});
  PutBigEndian(out, id, 2);
  PutBigEndian(out, 0, 2);
  PutBigEndian(out, data.size(), 4);
  Append(out, data);
  if (data.size() % 2) out.push_back(0);
}

// The layer and mask section: the layer info (count, records, then each layer's channels, raw),
// and an empty global layer mask.
Bytes LayerSection(int width, int height, const PixelFn& picture, std::uint64_t layer_bytes) {
  const auto plane = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  const std::uint64_t layers = (layer_bytes + 4 * plane - 1) / (4 * plane);
  Bytes info;
  PutBigEndian(info, layers, 2);
  for (std::uint64_t k = 0; k < layers; ++k) {
    for (const int edge : {0, 0, height, width})
      PutBigEndian(info, static_cast<std::uint32_t>(edge), 4);
    PutBigEndian(info, 4, 2);
    for (const int channel : {-1, 0, 1, 2}) {
      PutBigEndian(info, static_cast<std::uint16_t>(channel), 2);
      PutBigEndian(info, 2 + plane, 4);
    }
    Append(info, {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0});
    // The name, a Pascal string padded to 4 bytes, after an empty mask and blending ranges.
    std::string name = "Layer " + std::to_string(k + 1);
    Bytes extra(8, 0);
    extra.push_back(static_cast<std::uint8_t>(name.size()));
    extra.insert(extra.end(), name.begin(), name.end());
    while (extra.size() % 4) extra.push_back(0);
    PutBigEndian(info, extra.size(), 4);
    Append(info, extra);
  }
  for (std::uint64_t k = 0; k < layers; ++k) {
    const int dx = static_cast<int>(k) * 37, dy = static_cast<int>(k) * 11;
    const Bytes planes = Planes(
        width, height, [&](int x, int y) { return picture((x + dx) % width, (y + dy) % height); });
    PutBigEndian(info, 0, 2);  // raw
    for (std::uint64_t i = 0; i < plane; ++i) {
      info.push_back((i / 16 + k) % 3 ? 255 : 0);
    }
    for (int c = 0; c < 3; ++c) {
      PutBigEndian(info, 0, 2);
      const auto from = planes.begin() + static_cast<std::ptrdiff_t>(c * plane);
      info.insert(info.end(), from, from + static_cast<std::ptrdiff_t>(plane));
    }
  }
  if (info.size() % 2) info.push_back(0);
  // The section's length, then the layer info's.
  Bytes section;
  PutBigEndian(section, 4 + info.size() + 4, 4);
  PutBigEndian(section, info.size(), 4);
  Append(section, info);
  PutBigEndian(section, 0, 4);  // no global layer mask
  return section;
}

std::uint32_t Crc32(const Bytes& bytes) {
  return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// zlib's raw deflate of the bytes, as a zip entry stores them.
Bytes RawDeflated(const Bytes& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  Bytes out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = bytes.data();
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

void PutLittle(Bytes& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct ZipEntry {
  std::string name;
  Bytes data;
  bool deflate;
};

// Local headers and data, the central directory, the end record: the plain zip Krita writes,
// every entry's sizes and CRC-32 in its local header.
Bytes Zip(const std::vector<ZipEntry>& entries) {
  Bytes out, directory;
  for (const ZipEntry& e : entries) {
    const Bytes stored = e.deflate ? RawDeflated(e.data) : e.data;
    const std::uint32_t crc = Crc32(e.data);
    const std::uint64_t local_at = out.size();
    auto fields = [&](Bytes& to) {
      PutLittle(to, 20, 2);  // version needed
      PutLittle(to, 0, 2);   // flags
      PutLittle(to, e.deflate ? 8 : 0, 2);
      PutLittle(to, 0, 2);     // time
      PutLittle(to, 0x21, 2);  // date: 1 January 1980
      PutLittle(to, crc, 4);
      PutLittle(to, stored.size(), 4);
      PutLittle(to, e.data.size(), 4);
      PutLittle(to, e.name.size(), 2);
      PutLittle(to, 0, 2);  // extra field
    };
    PutLittle(out, 0x04034b50, 4);
    fields(out);
    out.insert(out.end(), e.name.begin(), e.name.end());
    Append(out, stored);
    PutLittle(directory, 0x02014b50, 4);
    PutLittle(directory, 20, 2);  // made by
    fields(directory);
    PutLittle(directory, 0, 2);  // comment
    PutLittle(directory, 0, 2);  // disk
    PutLittle(directory, 0, 2);  // internal attributes
    PutLittle(directory, 0, 4);  // external attributes
    PutLittle(directory, local_at, 4);
    directory.insert(directory.end(), e.name.begin(), e.name.end());
  }
  const std::uint64_t directory_at = out.size();
  Append(out, directory);
  PutLittle(out, 0x06054b50, 4);
  PutLittle(out, 0, 4);  // this disk, the directory's disk
  PutLittle(out, entries.size(), 2);
  PutLittle(out, entries.size(), 2);
  PutLittle(out, directory.size(), 4);
  PutLittle(out, directory_at, 4);
  PutLittle(out, 0, 2);  // comment
  return out;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

Bytes PackBitsPsd(int width, int height, const PixelFn& picture, std::uint64_t layer_bytes) {
  Bytes out = {'8', 'B', 'P', 'S'};
  PutBigEndian(out, 1, 2);
  PutBigEndian(out, 0, 6);
  PutBigEndian(out, 3, 2);  // channels
  PutBigEndian(out, static_cast<std::uint32_t>(height), 4);
  PutBigEndian(out, static_cast<std::uint32_t>(width), 4);
  PutBigEndian(out, 8, 2);  // bits a channel
  PutBigEndian(out, 3, 2);  // RGB
  PutBigEndian(out, 0, 4);  // no colour mode data

  // 72 pixels an inch across and down, shown in inches.
  Bytes resolution;
  for (int axis = 0; axis < 2; ++axis) {
    PutBigEndian(resolution, 72u << 16, 4);
    PutBigEndian(resolution, 1, 2);
    PutBigEndian(resolution, 1, 2);
  }
  Bytes resources;
  PutResource(resources, 1005, resolution);
  PutBigEndian(out, resources.size(), 4);
  Append(out, resources);

  if (layer_bytes == 0) {
    PutBigEndian(out, 0, 4);
  } else {
    Append(out, LayerSection(width, height, picture, layer_bytes));
  }

  // The merged image: PackBits, each row's byte count, then the rows, channel after channel.
  const Bytes planes = Planes(width, height, picture);
  const auto w = static_cast<std::size_t>(width);
  Bytes counts, rows;
  for (std::size_t row = 0; row < 3 * static_cast<std::size_t>(height); ++row) {
    const std::size_t before = rows.size();
    PackRow(&planes[row * w], w, rows);
    PutBigEndian(counts, rows.size() - before, 2);
  }
  PutBigEndian(out, 1, 2);
  Append(out, counts);
  Append(out, rows);
  return out;
}

Bytes KritaArchive(const Bytes& merged_png, int width, int height, const PixelFn& picture) {
  const std::string size =
      "width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
  const std::string maindoc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DOC xmlns=\"http://www.calligra.org/DTD/"
      "krita\" syntaxVersion=\"2.0\" kritaVersion=\"5.1.5\">\n <IMAGE name=\"Unnamed\" " +
      size +
      " colorspacename=\"RGBA\" mime=\"application/x-kra\">\n  <layers>\n   <layer "
      "name=\"Paint Layer 1\" filename=\"layer2\" nodetype=\"paintlayer\" opacity=\"255\" "
      "visible=\"1\" x=\"0\" y=\"0\"/>\n  </layers>\n </IMAGE>\n</DOC>\n";
  const std::string info =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document-info "
      "xmlns=\"http://www.calligra.org/DTD/document-info\">\n <about>\n  "
      "<title>skin</title>\n </about>\n</document-info>\n";
  // A layer's pixels as Krita keeps them, four bytes a pixel (blue, green, red, opacity).
  Bytes layer;
  layer.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = picture(x, y);
      Append(layer, {c.b, c.g, c.r, 255});
    }
  }
  const Bytes preview =
      test::Rgb8Png(64, 64, [&](int x, int y) { return picture(x * width / 64, y * height / 64); });
  return Zip({{"mimetype", Text("application/x-krita"), false},
              {"maindoc.xml", Text(maindoc), true},
              {"documentinfo.xml", Text(info), true},
              {"Unnamed/layers/layer2", layer, true},
              {"Unnamed/layers/layer2.defaultpixel", {0, 0, 0, 0}, true},
              {"preview.png", preview, true},
              {"mergedimage.png", merged_png, true}});
}

}  // namespace dravex::bench
