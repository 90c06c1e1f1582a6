// Reading a PNG file: one state for where the chunk stream is, and one
// handler for each chunk type, holding that chunk's rules and the words of
// its faults. The chunks come through ChunkReader (bitmap/png_chunks.h),
// which decides what a wrong CRC means; the image data is inflated and
// un-filtered in bitmap/png_image_data.cpp and its samples turned into the
// picture's 24-bit rows in bitmap/png_samples.cpp.
#include "bitmap/png_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "bitmap/be_bytes.h"
#include "bitmap/load_notes.h"
#include "bitmap/png_chunks.h"
#include "bitmap/png_header.h"
#include "bitmap/png_image_data.h"
#include "bitmap/png_samples.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace dravex {

namespace {

// What the two stored rows may take besides the picture: a template's row
// needs kilobytes; this holds an RGBA row of 16 bits a sample 2,097,151
// pixels wide, and keeps a header that declares more from costing more.
constexpr std::uint64_t kMaxStoredRowsBytes = std::uint64_t{32} << 20;

// Bytes of a chunk's data held whole in memory: the palette's and tRNS's.
constexpr std::size_t kSmallChunkBytes = kMaxPaletteEntries * 3;

constexpr const char* kSampleNames[3] = {"red", "green", "blue"};

// A chunk type is four ASCII letters; anything else is no chunk at all.
bool IsChunkName(std::uint32_t type) {
  for (int shift = 0; shift < 32; shift += 8) {
    const auto c = static_cast<std::uint8_t>(type >> shift);
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

PngHeader ParseHeader(const std::uint8_t* data) {
  PngHeader header;
  header.width = BigEndian32(data);
  header.height = BigEndian32(data + 4);
  header.bit_depth = data[8];
  header.colour_type = data[9];
  header.compression = data[10];
  header.filter = data[11];
  header.interlace = data[12];
  return header;
}

// The header's fields as the format allows them, and sizes that the cut
// can hold: the 24-bit picture within the cap, and two stored rows within
// their own cap (and the picture's, when it is smaller).
void CheckHeader(const PngHeader& header, std::uint64_t max_pixel_bytes, LoadNotes* notes) {
  if (!KindDeclaredBy(header)) {
    Refuse(notes, "its IHDR chunk declares colour type " + std::to_string(header.colour_type) +
                      " at bit depth " + std::to_string(header.bit_depth) +
                      ", which PNG does not have");
  }
  if (header.compression != 0 || header.filter != 0 || header.interlace > 1) {
    Refuse(notes, "its IHDR chunk declares compression " + std::to_string(header.compression) +
                      ", filter method " + std::to_string(header.filter) + " and interlace " +
                      std::to_string(header.interlace) + ", which PNG does not have");
  }
  const std::string size =
      std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels";
  if (header.width == 0 || header.height == 0 || header.width > kMaxChunkLength ||
      header.height > kMaxChunkLength) {
    Refuse(notes, "its IHDR chunk declares " + size + ", which PNG does not have");
  }
  // The width is below 2^31: no wrap in 64 bits.
  const std::uint64_t two_rows = 2 * StoredRowBytes(header.width, PixelBits(header));
  if (!Fits24BitStorage(header.width, header.height, max_pixel_bytes) ||
      two_rows > std::min(kMaxStoredRowsBytes, max_pixel_bytes)) {
    Refuse(notes, "its IHDR chunk declares " + size + ", more than dravex can hold");
  }
}

// One reading of a PNG file, chunk by chunk.
class PngReading {
 public:
  PngReading(TStream& in, std::uint64_t max_pixel_bytes, LoadNotes* notes)
      : chunks_(in), max_pixel_bytes_(max_pixel_bytes), notes_(notes) {}

  TBitmap Read();

 private:
  // Where the chunk stream is: each stage ends with the chunk that starts
  // the next.
  enum class Stage {
    kBeforeHeader,  // IHDR must come first
    kBeforeData,    // PLTE and tRNS belong here
    kInData,        // IDAT chunks, one after another
    kAfterData,     // no more IDAT
    kEnded,         // IEND read
  };

  // The frame's rules, the same for every chunk: a name of letters, a
  // length the format allows, IHDR first, the IDAT chunks together.
  void CheckFrame();

  // One handler a chunk type, given the chunk with its data still to read.
  void OnHeader();
  void OnPalette();
  void OnImageData();
  void OnEnd();
  void OnTransparency();
  void OnOther();
  // tRNS's rules for the picture's colour type, given its data: whether it
  // is taken, or read past and why.
  void TakeTransparency(const std::uint8_t* bytes, std::uint32_t length, bool held);

  // The picture and the steps its data takes, made at the first IDAT.
  void StartImageData();
  // The end of the file, or of what could be read: the picture, or why not.
  TBitmap Finish();

  ChunkReader chunks_;
  std::uint64_t max_pixel_bytes_;
  LoadNotes* notes_;
  Stage stage_ = Stage::kBeforeHeader;
  bool whole_ = false;      // the file holds the whole chunk being read
  bool cut_short_ = false;  // the file ends inside a chunk

  PngHeader header_;
  PngKind kind_ = PngKind::kRgb8;
  std::array<Bgr, kMaxPaletteEntries> palette_{};  // black past its entries
  std::uint32_t palette_entries_ = 0;              // a palette picture's
  bool have_palette_ = false;
  bool have_trns_ = false;  // the first sound tRNS in place counts, taken or read past
  Transparency transparency_;

  TBitmap image_;
  std::optional<PixelRecorder> recorder_;
  std::unique_ptr<RowSink> sink_;
  std::unique_ptr<StoredRows> rows_;
  std::unique_ptr<ImageData> data_;
};

TBitmap PngReading::Read() {
  while (stage_ != Stage::kEnded) {
    const ChunkReader::Start start = chunks_.Next();
    if (start == ChunkReader::Start::kFileEnd) break;
    if (start == ChunkReader::Start::kCutShort && chunks_.Type() == 0) {
      cut_short_ = true;
      break;
    }
    whole_ = start == ChunkReader::Start::kChunk;
    CheckFrame();
    const std::uint32_t type = chunks_.Type();
    // An IDAT cut short still gives its rows, so that the fault names the
    // first row missing; any other chunk cut short ends the reading.
    if (!whole_ && type != kChunkIdat) {
      cut_short_ = true;
      break;
    }
    switch (type) {
      case kChunkIhdr: OnHeader(); break;
      case kChunkPlte: OnPalette(); break;
      case kChunkIdat: OnImageData(); break;
      case kChunkIend: OnEnd(); break;
      case kChunkTrns: OnTransparency(); break;
      default: OnOther(); break;
    }
    if (cut_short_) break;
  }
  return Finish();
}

void PngReading::CheckFrame() {
  const std::uint32_t type = chunks_.Type();
  const std::string at = ChunkAt(type, chunks_.Offset());
  if (!IsChunkName(type)) {
    Refuse(notes_, "the chunk at byte " + std::to_string(chunks_.Offset()) +
                       " has no name of four letters: the file is damaged");
  }
  if (chunks_.Length() > kMaxChunkLength) {
    Refuse(notes_,
           at + " declares " + std::to_string(chunks_.Length()) + " bytes, more than PNG allows");
  }
  if (stage_ == Stage::kBeforeHeader && type != kChunkIhdr) {
    Refuse(notes_, at + " comes before the IHDR chunk, which must be first");
  }
  if (type == kChunkIdat && stage_ == Stage::kAfterData) {
    Refuse(notes_, at + " comes after other chunks that follow the image data; its IDAT chunks "
                        "must follow one another");
  }
  if (stage_ == Stage::kInData && type != kChunkIdat) stage_ = Stage::kAfterData;
}

void PngReading::OnHeader() {
  if (stage_ != Stage::kBeforeHeader) {
    Refuse(notes_, ChunkAt(kChunkIhdr, chunks_.Offset()) + " is a second IHDR chunk");
  }
  if (chunks_.Length() != kIhdrLength) {
    Refuse(notes_, "its IHDR chunk is " + std::to_string(chunks_.Length()) + " bytes long, not 13");
  }
  std::uint8_t fields[kIhdrLength];
  chunks_.Data(fields, sizeof fields);
  chunks_.CheckCrc(notes_);
  header_ = ParseHeader(fields);
  if (notes_ != nullptr) notes_->png->header = header_;
  CheckHeader(header_, max_pixel_bytes_, notes_);
  kind_ = *KindDeclaredBy(header_);
  stage_ = Stage::kBeforeData;
}

void PngReading::OnPalette() {
  const std::string at = ChunkAt(kChunkPlte, chunks_.Offset());
  if (stage_ != Stage::kBeforeData)
    Refuse(notes_, at + " comes after the image data, not before it");
  if (have_palette_) Refuse(notes_, at + " is a second PLTE chunk");
  if (header_.colour_type == kPngGrey || header_.colour_type == kPngGreyAlpha) {
    Refuse(notes_, at + " gives a greyscale picture a palette");
  }
  const std::uint32_t entries = chunks_.Length() / 3;
  if (chunks_.Length() % 3 != 0 || entries == 0 || entries > kMaxPaletteEntries) {
    Refuse(notes_, at + " is " + std::to_string(chunks_.Length()) +
                       " bytes long, which is no palette of 1 to 256 colours");
  }
  std::uint8_t bytes[kMaxPaletteEntries * 3];
  chunks_.Data(bytes, chunks_.Length());
  chunks_.CheckCrc(notes_);
  have_palette_ = true;
  // A colour picture's palette is only a suggestion for few-colour
  // screens; its pixels are its own.
  if (header_.colour_type != kPngPalette) return;
  palette_entries_ = entries;
  if (notes_ != nullptr) notes_->colour_entries = entries;
  for (std::uint32_t i = 0; i < entries; ++i) {
    palette_[i] = {bytes[3 * i + 2], bytes[3 * i + 1], bytes[3 * i]};
  }
}

void PngReading::OnImageData() {
  if (header_.colour_type == kPngPalette && !have_palette_) {
    Refuse(notes_, ChunkAt(kChunkIdat, chunks_.Offset()) +
                       " comes before any PLTE chunk, which a palette picture needs first");
  }
  if (stage_ == Stage::kBeforeData) StartImageData();
  std::uint8_t block[16384];
  while (chunks_.Left() > 0) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunks_.Left(), sizeof block));
    chunks_.Data(block, count);
    data_->Feed(block, count);
  }
  if (!whole_) {
    cut_short_ = true;
    return;
  }
  chunks_.CheckCrc(notes_);
}

void PngReading::StartImageData() {
  stage_ = Stage::kInData;
  image_.MakeBlack(static_cast<std::int32_t>(header_.width),
                   static_cast<std::int32_t>(header_.height));
  if (notes_ != nullptr) {
    notes_->Begin(image_.Width(), image_.Height());
    const bool hides = header_.colour_type == kPngPalette || header_.colour_type == kPngGreyAlpha ||
                       header_.colour_type == kPngRgba || transparency_.key_set;
    if (hides) recorder_.emplace(header_, transparency_, palette_entries_, *notes_);
  }
  sink_ =
      SinkFor(kind_, header_.interlace == 0, image_, palette_, recorder_ ? &*recorder_ : nullptr);
  const std::span<const PngPass> passes = header_.interlace == 1
                                              ? std::span<const PngPass>(kAdam7Passes)
                                              : std::span<const PngPass>(kStraightPasses);
  rows_ = std::make_unique<StoredRows>(header_, passes, *sink_, notes_);
  data_ = std::make_unique<ImageData>(*rows_, notes_);
}

void PngReading::OnEnd() {
  chunks_.SkipData();
  chunks_.CheckCrc(notes_);
  stage_ = Stage::kEnded;
}

void PngReading::OnTransparency() {
  std::uint8_t bytes[kSmallChunkBytes];
  const std::uint32_t length = chunks_.Length();
  const bool held = length <= sizeof bytes;
  if (held) {
    chunks_.Data(bytes, length);
  } else {
    chunks_.SkipData();
  }
  if (!chunks_.CheckCrc(notes_)) return;
  if (stage_ != Stage::kBeforeData) {
    ReadPast(notes_, kChunkTrns, "it comes after the image data");
  } else if (std::exchange(have_trns_, true)) {
    ReadPast(notes_, kChunkTrns, "it is a second tRNS chunk");
  } else {
    TakeTransparency(bytes, length, held);
  }
  if (notes_ != nullptr && (transparency_.key_set || transparency_.alpha_entries > 0)) {
    notes_->png->transparency = true;
  }
}

void PngReading::TakeTransparency(const std::uint8_t* bytes, std::uint32_t length, bool held) {
  const auto past = [&](const std::string& why) { ReadPast(notes_, kChunkTrns, why); };
  if (header_.colour_type == kPngGreyAlpha || header_.colour_type == kPngRgba) {
    past("the picture has an alpha channel of its own");
    return;
  }
  if (header_.colour_type == kPngPalette) {
    if (!have_palette_) {
      past("it comes before the palette");
    } else if (!held || length > palette_entries_) {
      past("it has more entries than the palette");
    } else {
      std::copy(bytes, bytes + length, transparency_.alpha.begin());
      transparency_.alpha_entries = length;
    }
    return;
  }
  const unsigned samples = header_.colour_type == kPngGrey ? 1 : 3;
  if (length != 2 * samples) {
    past("it is " + std::to_string(length) + " bytes long, not " + std::to_string(2 * samples));
    return;
  }
  std::array<std::uint32_t, 3> key{};
  const std::uint32_t largest = (1u << header_.bit_depth) - 1;
  for (unsigned c = 0; c < samples; ++c) {
    key[c] = (std::uint32_t{bytes[2 * c]} << 8) | bytes[2 * c + 1];
    // No pixel can have it: the chunk says nothing the picture shows.
    if (key[c] > largest) {
      past(std::string("its ") + (samples == 1 ? "grey" : kSampleNames[c]) + " value " +
           std::to_string(key[c]) + " is past the largest of " + std::to_string(header_.bit_depth) +
           " bits, " + std::to_string(largest));
      return;
    }
  }
  transparency_.key = key;
  transparency_.key_set = true;
}

void PngReading::OnOther() {
  const std::uint32_t type = chunks_.Type();
  if (IsCritical(type)) {
    Refuse(notes_, ChunkAt(type, chunks_.Offset()) + " is a critical chunk that PNG does not have");
  }
  chunks_.SkipData();
  if (!chunks_.CheckCrc(notes_)) return;
  if (notes_ != nullptr &&
      (type == kChunkGama || type == kChunkChrm || type == kChunkSrgb || type == kChunkIccp)) {
    notes_->png->colour_chunks.push_back(ChunkName(type));
  }
}

TBitmap PngReading::Finish() {
  if (stage_ == Stage::kBeforeHeader) {
    Refuse(notes_, "it has no IHDR chunk: the file ends behind its signature");
  }
  if (!rows_) Refuse(notes_, "it has no IDAT chunk: there is no image data");
  if (!rows_->Done()) {
    if (notes_ != nullptr) notes_->png->ends_in_image_data = cut_short_;
    Refuse(notes_, "its image data ends early, at " + rows_->Where() +
                       (cut_short_ ? ": the file ends there" : ""));
  }
  if (notes_ != nullptr) {
    notes_->png->end_missing = stage_ != Stage::kEnded;
    notes_->png->data_end = data_->End();
  }
  return std::move(image_);
}

}  // namespace

bool BeginsAsPng(const std::uint8_t* bytes, std::size_t count) {
  return count >= sizeof kPngSignature &&
         std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
}

TBitmap LoadPng(TStream& in, std::uint64_t max_pixel_bytes, LoadNotes* notes) {
  if (notes != nullptr) notes->png.emplace();
  std::uint8_t signature[sizeof kPngSignature];
  in.ReadBuffer(signature, sizeof signature);
  return PngReading(in, max_pixel_bytes, notes).Read();
}

}  // namespace dravex
