/*
 * Builds a PSD file and a Krita archive in memory from a picture given as a function of x and y,
 * so the same inputs give the same pixels on each call. For the PSD, the picture is sampled into
 * colour planes; a layer section is assembled by hand when layer bytes are asked for, and the PSD
 * builder joins the parts. For the archive, the XML, layer pixels and thumbnail are made here and
 * go to the zip builder beside a merged PNG the caller supplies. No state is kept between calls.
 */
#include "bench/layered_templates.h"

#include <vector>

#include "bitmap/psd_header.h"
#include "support/png_builder.h"
#include "support/psd_builder.h"
#include "support/zip_builder.h"

namespace dravex::bench {
namespace {

using test::Bytes;
using test::PixelFn;
using test::Rgb;

// Appends the lowest `bytes` bytes of v, highest first, and drops anything above them: 0x0102 in 2
// bytes gives 01 02. Callers narrow negative values first, so channel -1 becomes FF FF.
void PutBigEndian(Bytes& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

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

// The layer and mask section behind its length: the layer info (count, records, then each
// layer's channels, raw), and an empty global layer mask.
Bytes LayerSection(int width, int height, const PixelFn& picture, std::uint64_t layer_bytes) {
  const auto plane = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // Rounds up to whole layers of four planes each: for 100 pixels and 1000 bytes asked, (1000 +
  // 400 - 1) / 400 = 3 layers. Width and height must be above 0, or this divides by zero.
  const std::uint64_t layers = (layer_bytes + 4 * plane - 1) / (4 * plane);
  // The layer info's length first, set once the info is written.
  Bytes info(4, 0);
  PutBigEndian(info, layers, 2);
  for (std::uint64_t k = 0; k < layers; ++k) {
    // The layer's rectangle in the order top, left, bottom, right, so each layer covers the whole
    // canvas.
    for (const int edge : {0, 0, height, width})
      PutBigEndian(info, static_cast<std::uint32_t>(edge), 4);
    PutBigEndian(info, 4, 2);
    for (const int channel : {-1, 0, 1, 2}) {
      PutBigEndian(info, static_cast<std::uint16_t>(channel), 2);
      // The 2 counts the compression code written ahead of each channel's bytes below. This length
      // and the channel order must match what the second loop writes, as a reader finds each
      // channel by adding up these lengths.
      PutBigEndian(info, 2 + plane, 4);
    }
    // The blend signature and the normal mode, then opacity 255, and zeros for clipping, flags and
    // filler.
    Append(info, {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0});
    // The name, a Pascal string padded to 4 bytes, after an empty mask and blending ranges.
    std::string name = "Layer " + std::to_string(k + 1);
    Bytes extra(8, 0);
    // The 8 bytes before the name are already a multiple of 4, so padding the whole of `extra`
    // pads the name: "Layer 10" makes 8 + 1 + 8 = 17 bytes, filled to 20.
    extra.push_back(static_cast<std::uint8_t>(name.size()));
    extra.insert(extra.end(), name.begin(), name.end());
    while (extra.size() % 4) extra.push_back(0);
    PutBigEndian(info, extra.size(), 4);
    Append(info, extra);
  }
  for (std::uint64_t k = 0; k < layers; ++k) {
    // Layer k shows the picture moved by 37k across and 11k down, wrapping at the edges, so the
    // first layer is unmoved.
    const int dx = static_cast<int>(k) * 37, dy = static_cast<int>(k) * 11;
    const Bytes planes = Planes(
        width, height, [&](int x, int y) { return picture((x + dx) % width, (y + dy) % height); });
    PutBigEndian(info, 0, 2);  // raw
    // The transparency: stripes of 16 pixels, one in three clear, as a layer painted in parts.
    for (std::uint64_t i = 0; i < plane; ++i) {
      // Layer 0 is clear for pixels 0 to 15 and opaque for 16 to 47; adding k shifts the stripes
      // from layer to layer.
      info.push_back((i / 16 + k) % 3 ? 255 : 0);
    }
    for (int c = 0; c < 3; ++c) {
      PutBigEndian(info, 0, 2);
      const auto from = planes.begin() + static_cast<std::ptrdiff_t>(c * plane);
      info.insert(info.end(), from, from + static_cast<std::ptrdiff_t>(plane));
    }
  }
  // The 4 length bytes at the front do not change whether the size is even, so the padding can be
  // judged on the whole buffer. It comes before the length is taken, which therefore counts it.
  if (info.size() % 2) info.push_back(0);
  const std::uint64_t length = info.size() - 4;
  for (int i = 0; i < 4; ++i)
    info[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  // Appended after the length is set, because this field lies outside the layer info.
  PutBigEndian(info, 0, 4);  // no global layer mask
  return info;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

Bytes PackBitsPsd(int width, int height, const PixelFn& picture, std::uint64_t layer_bytes) {
  test::PsdFile file;  // version 1, three channels of 8 bits, RGB
  file.header.height = static_cast<std::uint32_t>(height);
  file.header.width = static_cast<std::uint32_t>(width);
  // 72 pixels an inch across and down, shown in inches.
  Bytes resolution;
  for (int axis = 0; axis < 2; ++axis) {
    // A 16.16 fixed-point number: 72 is stored as 00 48 00 00.
    PutBigEndian(resolution, 72u << 16, 4);
    PutBigEndian(resolution, 1, 2);
    PutBigEndian(resolution, 1, 2);
  }
  file.resources.push_back({1005, resolution, ""});
  if (layer_bytes > 0) file.layer_section = LayerSection(width, height, picture, layer_bytes);
  file.compression = kPsdPackBits;
  const Bytes planes = Planes(width, height, picture);
  const auto plane = static_cast<std::ptrdiff_t>(planes.size() / 3);
  for (std::ptrdiff_t c = 0; c < 3; ++c) {
    // The planes are handed over as plain samples in red, green, blue order; no PackBits codes are
    // made here.
    file.planes.emplace_back(planes.begin() + c * plane, planes.begin() + (c + 1) * plane);
  }
  return test::BuildPsd(file);
}

// `merged_png` is stored as given, without a check against the size or the picture, so the caller
// must pass a PNG of the same picture.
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
  // Takes the nearest source pixel: at width 128, column 63 reads 63 * 128 / 64 = 126, so the
  // sample stays inside the picture.
  const Bytes preview =
      test::Rgb8Png(64, 64, [&](int x, int y) { return picture(x * width / 64, y * height / 64); });
  test::ZipSpec spec;
  // The order here matters, as the mimetype entry must come first. The layer's path repeats the
  // image name and the layer filename in maindoc, so change them together.
  spec.members = {test::Member("mimetype", Text("application/x-krita")),
                  test::Member("maindoc.xml", Text(maindoc), 8),
                  test::Member("documentinfo.xml", Text(info), 8),
                  test::Member("Unnamed/layers/layer2", layer, 8),
                  test::Member("Unnamed/layers/layer2.defaultpixel", {0, 0, 0, 0}, 8),
                  test::Member("preview.png", preview, 8),
                  test::Member("mergedimage.png", merged_png, 8)};
  return test::BuildZip(spec).file;
}

}  // namespace dravex::bench
