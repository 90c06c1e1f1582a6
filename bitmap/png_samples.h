// A PNG's stored pixels turned into the picture's 24-bit rows, one decoder
// for each kind, chosen once; and what the pixels hide, recorded for check.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/colour.h"
#include "bitmap/load_notes.h"
#include "bitmap/png_format.h"
#include "bitmap/png_header.h"
#include "bitmap/png_image_data.h"

namespace dravex {

// What the tRNS chunk made transparent, as the reader took it: for grey or
// colour, the one sample value (at the full bit depth, a sample each for
// red, green and blue); for a palette, an alpha by entry, the entries past
// alpha_entries opaque.
struct Transparency {
  bool key_set = false;
  std::array<std::uint32_t, 3> key{};
  std::array<std::uint8_t, kMaxPaletteEntries> alpha{};
  std::uint32_t alpha_entries = 0;
};

// Records, for check, the pixels of each stored row that are not opaque (by
// the alpha channel or by the tRNS chunk) and the palette indices past the
// palette, in the notes' marks. Made only where a picture can hide any.
class PixelRecorder {
 public:
  // The palette has `palette_entries` entries (a palette picture only).
  PixelRecorder(const PngHeader& header, const Transparency& transparency,
                std::uint32_t palette_entries, LoadNotes& notes);

  // `count` stored pixels of pass `pass`, un-filtered, in template row y.
  void Row(const std::uint8_t* pixels, std::int32_t y, const PngPass& pass,
           std::size_t count) const;

 private:
  // Sample c of pixel i at its full depth.
  std::uint32_t Sample(const std::uint8_t* row, std::size_t i, unsigned c) const;

  unsigned bits_, channels_;
  std::uint8_t colour_type_;
  const Transparency& transparency_;
  std::uint32_t palette_entries_;
  LoadNotes& notes_;
};

// The sink that decodes the stored rows of the picture's kind into
// `image`'s rows (already the picture's size), decided once. `straight`:
// not interlaced. The palette (black past its entries) is for a palette
// picture; `recorder` is handed each row too when there is one. 8-bit RGB
// not interlaced and without a recorder is un-filtered straight into the
// picture's rows.
std::unique_ptr<RowSink> SinkFor(PngKind kind, bool straight, TBitmap& image,
                                 const std::array<Bgr, kMaxPaletteEntries>& palette,
                                 const PixelRecorder* recorder);

}  // namespace dravex
