#include "tests/fuzz/png_differential.h"

#include <spng.h>

#include <memory>
#include <optional>

#include "bitmap/bitmap.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace dravex::fuzz {
namespace {

// libspng keeps ancillary chunks it knows (text, profiles) in memory; these
// bound one of them and all of them together, far above any sound file of
// the PngSuite's size and far below what would end a fuzz run.
constexpr std::size_t kSpngChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kSpngCacheBytes = std::size_t{4} << 20;

// What our reader holds for a header, as bitmap/png_reader.h says it
// refuses: the 24-bit picture, or two stored rows, past the cap.
bool BeyondCap(const spng_ihdr& header, std::uint64_t max_pixel_bytes) {
  unsigned channels = 1;
  if (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR) channels = 3;
  if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA) channels = 2;
  if (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) channels = 4;
  const std::uint64_t stored_row =
      1 + (std::uint64_t{header.width} * channels * header.bit_depth + 7) / 8;
  return RowStride(header.width, 24) * header.height > max_pixel_bytes ||
         2 * stored_row > max_pixel_bytes;
}

struct SpngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

Reading Refused(std::string why) {
  Reading reading;
  reading.why = std::move(why);
  return reading;
}

Reading SpngRefused(int error) { return Refused(std::string("libspng: ") + spng_strerror(error)); }

// The picture both decoders give of a rewritten file, when both accept it
// and it is the one the accepting decoder gave of the original.
bool AgreeOn(const std::optional<Bytes>& rewritten, const Picture& accepted,
             std::uint64_t max_pixel_bytes) {
  if (!rewritten) return false;
  const Reading ours = ReadOurs(*rewritten, max_pixel_bytes);
  const Reading spng = ReadSpng(*rewritten, max_pixel_bytes);
  return ours.accepted && spng.accepted && ours.picture == accepted && spng.picture == accepted;
}

// Stored rows can take up to 8/3 of the 24-bit picture (16-bit RGBA) and a
// filter byte a row; our reader refuses more than the cap of either.
std::uint64_t MaxStored(std::uint64_t max_pixel_bytes) { return 4 * max_pixel_bytes; }

// The classes of difference. Each names its reason, which decoder refuses,
// and the rewrite after which both must give the accepting one's picture.
enum class Refuser { kEither, kOurs, kSpng };
struct Difference {
  Verdict verdict;
  Refuser refuser;
  std::optional<Bytes> (*rewrite)(ByteSpan png, std::uint64_t max_pixel_bytes);
};

const Difference kDifferences[] = {
    // libspng stops at the image's last row and reads nothing after it
    // (the rest of the zlib stream, the CRC of the IDAT chunk that holds
    // the last row, the chunks behind it, IEND), while our reader goes on to the end and
    // refuses a fault there. Either decoder may be the one that refuses:
    // the file with what lies after its last row taken away
    // (CutAtLastRow) must read alike.
    {Verdict::kAfterLastRow, Refuser::kEither,
     [](ByteSpan png, std::uint64_t cap) { return CutAtLastRow(png, MaxStored(cap)); }},
    // libspng keeps the ancillary chunks it knows (text, profiles) and
    // refuses the file when they pass the limits set here (kSpngChunkBytes,
    // kSpngCacheBytes: a zTXt that inflates to megabytes), while our reader
    // reads past every ancillary chunk whose pixels it does not need, and
    // the 24-bit picture needs none. (libspng 0.7 reads past the ancillary
    // chunks it finds wrong: a second tRNS, a gAMA of 0.) The file without
    // its ancillary chunks must read alike.
    {Verdict::kAncillaryChecked, Refuser::kSpng,
     [](ByteSpan png, std::uint64_t) { return std::optional<Bytes>(WithoutAncillary(png)); }},
    // A chunk's name is four ASCII letters: our reader refuses a file with
    // any other name as damaged, while libspng reads past such a chunk as
    // ancillary when bit 5 of its first byte says so. The file without
    // those chunks must read alike.
    {Verdict::kChunkName, Refuser::kOurs,
     [](ByteSpan png, std::uint64_t) { return std::optional<Bytes>(WithoutBadNames(png)); }},
    // A picture has one PLTE chunk at most: our reader refuses a second
    // one, libspng takes the last one it reads. The file with only that
    // one must read alike.
    {Verdict::kSecondPalette, Refuser::kOurs,
     [](ByteSpan png, std::uint64_t) { return std::optional<Bytes>(OnlyLastPalette(png)); }},
    // A greyscale picture may not have a PLTE chunk: our reader refuses
    // the file, libspng reads past the chunk. The file without it must
    // read alike.
    {Verdict::kGreyPalette, Refuser::kOurs,
     [](ByteSpan png, std::uint64_t) { return std::optional<Bytes>(WithoutGreyPalette(png)); }},
    // libspng refuses a palette longer than the bit depth can index; our
    // reader never looks at the entries past the depth. (Both paint a
    // pixel whose index is past the palette black.) The palette made as
    // long as the depth allows must read alike.
    {Verdict::kPaletteLength, Refuser::kSpng,
     [](ByteSpan png, std::uint64_t) { return std::optional<Bytes>(PaletteSizedToDepth(png)); }},
};

// Every class's rewrite at once, for a file with more than one of them.
std::optional<Bytes> AllRewrites(ByteSpan png, std::uint64_t max_pixel_bytes) {
  const Bytes tidied = PaletteSizedToDepth(
      OnlyLastPalette(WithoutGreyPalette(WithoutAncillary(WithoutBadNames(png)))));
  return CutAtLastRow(tidied, MaxStored(max_pixel_bytes));
}

}  // namespace

Reading ReadOurs(ByteSpan png, std::uint64_t max_pixel_bytes) {
  TBitmap image;
  try {
    TMemoryStream stream(png.data(), png.size());
    image.LoadTemplateFromStream(stream, max_pixel_bytes);
    image.SetPixelFormat(TPixelFormat::pf24bit);
  } catch (const Exception& e) {
    return Refused("dravex: " + e.Message());
  }
  Reading reading;
  reading.accepted = true;
  Picture& picture = reading.picture;
  picture.width = static_cast<std::uint32_t>(image.Width());
  picture.height = static_cast<std::uint32_t>(image.Height());
  picture.rgb.reserve(std::size_t{picture.width} * picture.height * 3);
  for (std::int32_t y = 0; y < image.Height(); ++y) {
    const std::uint8_t* bgr = image.ScanLine(y);
    for (std::uint32_t x = 0; x < picture.width; ++x, bgr += 3) {
      picture.rgb.insert(picture.rgb.end(), {bgr[2], bgr[1], bgr[0]});
    }
  }
  return reading;
}

Reading ReadSpng(ByteSpan png, std::uint64_t max_pixel_bytes) {
  const std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(0));
  if (!ctx) return Refused("libspng: no context");
  spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
  spng_set_chunk_limits(ctx.get(), kSpngChunkBytes, kSpngCacheBytes);
  if (int error = spng_set_png_buffer(ctx.get(), png.data(), png.size())) {
    return SpngRefused(error);
  }
  spng_ihdr header{};
  if (int error = spng_get_ihdr(ctx.get(), &header)) return SpngRefused(error);
  if (BeyondCap(header, max_pixel_bytes)) return Refused("libspng: beyond the cap");
  std::size_t size = 0;
  if (int error = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size)) {
    return SpngRefused(error);
  }
  Reading reading;
  reading.picture.width = header.width;
  reading.picture.height = header.height;
  reading.picture.rgb.resize(size);
  if (int error =
          spng_decode_image(ctx.get(), reading.picture.rgb.data(), size, SPNG_FMT_RGB8, 0)) {
    return SpngRefused(error);
  }
  reading.accepted = true;
  return reading;
}

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kNotPng: return "not PNG";
    case Verdict::kBeyondCap: return "beyond the cap";
    case Verdict::kBothRefuse: return "both refuse";
    case Verdict::kAgree: return "agree";
    case Verdict::kAfterLastRow: return "differ after the last row";
    case Verdict::kAncillaryChecked: return "differ in an ancillary chunk";
    case Verdict::kPaletteLength: return "differ in the palette's length";
    case Verdict::kChunkName: return "differ in a chunk's name";
    case Verdict::kSecondPalette: return "differ in a second palette";
    case Verdict::kGreyPalette: return "differ in a greyscale picture's palette";
    case Verdict::kSeveral: return "differ in several ways";
    case Verdict::kPixelsDiffer: return "FINDING: pixels differ";
    case Verdict::kUnexplained: return "FINDING: one refuses, the other accepts";
  }
  return "?";
}

bool IsFinding(Verdict verdict) {
  return verdict == Verdict::kPixelsDiffer || verdict == Verdict::kUnexplained;
}

Comparison Compare(ByteSpan png, std::uint64_t max_pixel_bytes) {
  Comparison c;
  if (Chunks(png).empty()) return c;
  c.ours = ReadOurs(png, max_pixel_bytes);
  c.spng = ReadSpng(png, max_pixel_bytes);
  if (!c.ours.accepted && c.spng.why == "libspng: beyond the cap") {
    c.verdict = Verdict::kBeyondCap;
  } else if (!c.ours.accepted && !c.spng.accepted) {
    c.verdict = Verdict::kBothRefuse;
  } else if (c.ours.accepted && c.spng.accepted) {
    c.verdict = c.ours.picture == c.spng.picture ? Verdict::kAgree : Verdict::kPixelsDiffer;
  } else {
    const Picture& accepted = c.ours.accepted ? c.ours.picture : c.spng.picture;
    c.verdict = Verdict::kUnexplained;
    for (const Difference& difference : kDifferences) {
      if (difference.refuser == Refuser::kSpng && c.spng.accepted) continue;
      if (difference.refuser == Refuser::kOurs && c.ours.accepted) continue;
      if (AgreeOn(difference.rewrite(png, max_pixel_bytes), accepted, max_pixel_bytes)) {
        c.verdict = difference.verdict;
        return c;
      }
    }
    if (AgreeOn(AllRewrites(png, max_pixel_bytes), accepted, max_pixel_bytes)) {
      c.verdict = Verdict::kSeveral;
    }
  }
  return c;
}

}  // namespace dravex::fuzz
