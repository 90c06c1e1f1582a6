// Reading a Photoshop file's merged picture: its sections one after another,
// each by its length. The header and the colour mode data are read whole
// (the latter only as an indexed picture's colour table), the image
// resources walked for the few the picture needs, the layer and mask
// section passed by a skip but for its layer count, and the image data's
// planes (bitmap/psd_planes.cpp) turned into the picture's 24-bit rows as
// they come.
#include "bitmap/psd_reader.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "bitmap/be_bytes.h"
#include "bitmap/load_notes.h"
#include "bitmap/pixel_kinds.h"
#include "bitmap/psd_header.h"
#include "bitmap/psd_planes.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace dravex {

namespace {

constexpr std::size_t kHeaderBytes = 26;
// The largest side each version allows, and the channels it allows.
constexpr std::uint32_t kMaxPsdSide = 30000;
constexpr std::uint32_t kMaxPsbSide = 300000;
constexpr std::uint16_t kMaxChannels = 56;
// An indexed picture's colour mode data: 256 reds, 256 greens, 256 blues.
constexpr std::uint32_t kTableEntries = 256;
constexpr std::uint64_t kTableBytes = 3 * kTableEntries;

// The image resources the picture needs, by their IDs.
constexpr std::uint16_t kResourceEntryCount = 1046;        // 2 bytes
constexpr std::uint16_t kResourceTransparentIndex = 1047;  // 2 bytes
constexpr std::uint16_t kResourceVersionInfo = 1057;       // 4-byte version, then 1 byte

// The tagged blocks whose length is 8 bytes in a PSB, as the format's
// description lists them.
constexpr const char* kLongTaggedBlocks[] = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                             "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};

// What a channel of the file becomes in the picture.
enum class Role : std::uint8_t { kRed, kGreen, kBlue, kGrey, kIndex, kBits, kAlpha };

// The picture the planes' rows are written into, and the notes of what
// they hide.
class PictureSink : public PlaneSink {
 public:
  PictureSink(TBitmap& image, const PsdHeader& header, const std::array<Bgr, kTableEntries>& table,
              LoadNotes* notes)
      : image_(image), header_(header), table_(table), notes_(notes) {}

  std::uint32_t entries = kTableEntries;     // an indexed picture's, the rest black
  std::optional<std::uint32_t> transparent;  // an indexed picture's transparent index

  void Begin() override {
    image_.MakeBlack(static_cast<std::int32_t>(header_.width),
                     static_cast<std::int32_t>(header_.height));
  }
  void Row(unsigned channel, std::uint32_t y, const std::uint8_t* bytes) override;

 private:
  Role RoleOf(unsigned channel) const {
    switch (header_.mode) {
      case kPsdRgb: return channel < 3 ? static_cast<Role>(channel) : Role::kAlpha;
      case kPsdIndexed: return channel == 0 ? Role::kIndex : Role::kAlpha;
      case kPsdBitmap: return channel == 0 ? Role::kBits : Role::kAlpha;
      default: return channel == 0 ? Role::kGrey : Role::kAlpha;
    }
  }
  TBitmap& image_;
  const PsdHeader& header_;
  const std::array<Bgr, kTableEntries>& table_;
  LoadNotes* notes_;
};

void PictureSink::Row(unsigned channel, std::uint32_t y, const std::uint8_t* bytes) {
  std::uint8_t* line = image_.ScanLine(static_cast<std::int32_t>(y));
  // In locals: the loops' byte stores could alias the header, which would
  // then be loaded again for every pixel.
  const std::size_t width = header_.width;
  const bool wide = header_.depth == 16;
  const std::size_t step = wide ? 2 : 1;  // bytes of a sample; its high byte first
  const auto row = static_cast<std::int32_t>(y);
  switch (RoleOf(channel)) {
    case Role::kRed:
    case Role::kGreen:
    case Role::kBlue: {
      // Blue, green, red in the picture's rows.
      std::uint8_t* out = line + (2 - channel);
      if (!wide) {
        for (std::size_t x = 0; x < width; ++x) out[3 * x] = bytes[x];
      } else {
        for (std::size_t x = 0; x < width; ++x) out[3 * x] = bytes[2 * x];
      }
      return;
    }
    case Role::kGrey:
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t grey = bytes[step * x];
        line[3 * x] = grey, line[3 * x + 1] = grey, line[3 * x + 2] = grey;
      }
      return;
    case Role::kBits:
      for (std::size_t x = 0; x < width; ++x) {
        const bool black = ((bytes[x / 8] >> (7 - x % 8)) & 1) != 0;
        std::memset(line + 3 * x, black ? 0 : 255, 3);
      }
      return;
    case Role::kIndex:
      for (std::size_t x = 0; x < width; ++x) {
        const Bgr& colour = table_[bytes[x]];
        std::uint8_t* p = line + 3 * x;
        p[0] = colour.b, p[1] = colour.g, p[2] = colour.r;
        if (notes_ == nullptr) continue;
        const auto column = static_cast<std::int32_t>(x);
        if (bytes[x] >= entries) notes_->past_table.Mark(column, row);
        if (transparent && bytes[x] == *transparent) notes_->not_opaque.Mark(column, row);
      }
      return;
    case Role::kAlpha:
      if (notes_ == nullptr) return;
      for (std::size_t x = 0; x < width; ++x) {
        const bool full =
            wide ? bytes[2 * x] == 0xFF && bytes[2 * x + 1] == 0xFF : bytes[x] == 0xFF;
        if (!full) notes_->not_opaque.Mark(static_cast<std::int32_t>(x), row);
      }
      return;
  }
}

// One reading of a Photoshop file, section by section.
class PsdReading {
 public:
  PsdReading(TStream& in, std::uint64_t max_pixel_bytes, LoadNotes* notes)
      : in_(in), max_pixel_bytes_(max_pixel_bytes), notes_(notes) {}

  TBitmap Read();

 private:
  // The file has `count` more bytes in the named section, else it is
  // refused as one that ends there.
  void Need(std::uint64_t count, const char* section) {
    if (in_.Remaining() < count) {
      RefusePsd(notes_, std::string("the file ends inside its ") + section);
    }
  }
  // A big-endian number of 1 to 8 bytes.
  std::uint64_t Number(unsigned bytes, const char* section) {
    std::uint8_t p[8];
    Need(bytes, section);
    in_.ReadBuffer(p, bytes);
    return BigEndianNumber(p, bytes);
  }
  // A section's length, which the file must hold.
  std::uint64_t SectionLength(unsigned bytes, const char* section) {
    const std::uint64_t length = Number(bytes, section);
    Need(length, section);
    return length;
  }

  void ReadHeader();
  void CheckHeader() const;
  void ReadColourModeData();
  void ReadResources();
  void ReadLayerSection();
  // The layer count of a 16-bit file's Lr16 block, among the tagged blocks
  // in the `left` bytes that end the layer and mask section.
  std::optional<std::int32_t> LayerCountOfTaggedBlocks(std::uint64_t left);
  TBitmap ReadImageData();

  TStream& in_;
  std::uint64_t max_pixel_bytes_;
  LoadNotes* notes_;
  PsdHeader header_;
  std::array<Bgr, kTableEntries> table_{};  // black past the entries
  std::uint32_t entries_ = kTableEntries;
  std::optional<std::uint32_t> transparent_;
  std::optional<std::int32_t> layer_count_;
};

TBitmap PsdReading::Read() {
  ReadHeader();
  ReadColourModeData();
  ReadResources();
  ReadLayerSection();
  return ReadImageData();
}

void PsdReading::ReadHeader() {
  std::uint8_t p[kHeaderBytes];
  Need(sizeof p, "header");
  in_.ReadBuffer(p, sizeof p);
  header_.version = static_cast<std::uint16_t>(BigEndianNumber(p + 4, 2));
  header_.channels = static_cast<std::uint16_t>(BigEndianNumber(p + 12, 2));
  header_.height = static_cast<std::uint32_t>(BigEndianNumber(p + 14, 4));
  header_.width = static_cast<std::uint32_t>(BigEndianNumber(p + 18, 4));
  header_.depth = static_cast<std::uint16_t>(BigEndianNumber(p + 22, 2));
  header_.mode = static_cast<std::uint16_t>(BigEndianNumber(p + 24, 2));
  if (notes_ != nullptr) notes_->psd->header = header_;
  CheckHeader();
  if (notes_ != nullptr) {
    notes_->Begin(static_cast<std::int32_t>(header_.width),
                  static_cast<std::int32_t>(header_.height));
  }
}

void PsdReading::CheckHeader() const {
  const PsdHeader& h = header_;
  if (h.version != 1 && h.version != 2) {
    RefusePsd(notes_, "its header declares version " + std::to_string(h.version) +
                          ", which Photoshop does not have (1 is PSD, 2 is PSB)");
  }
  const std::string mode = PsdModeName(h.mode);
  if (h.mode == 5 || h.mode == 6 || h.mode > kPsdLab) {
    RefusePsd(notes_, "its header declares colour mode " + std::to_string(h.mode) +
                          ", which Photoshop does not have");
  }
  if (h.mode == kPsdCmyk || h.mode == kPsdLab || h.mode == kPsdMultichannel) {
    RefusePsd(notes_, "it is in " + mode +
                          " mode, which dravex does not read: choose Image > Mode > RGB Color "
                          "and save again");
  }
  const bool grey_or_colour = h.mode == kPsdRgb || h.mode == kPsdGrayscale || h.mode == kPsdDuotone;
  if (grey_or_colour && h.depth == 32) {
    RefusePsd(notes_,
              "it has 32 bits a channel, which dravex does not read: choose Image > Mode > 8 "
              "Bits/Channel and save again");
  }
  const bool sound_depth = h.mode == kPsdBitmap    ? h.depth == 1
                           : h.mode == kPsdIndexed ? h.depth == 8
                           : grey_or_colour        ? h.depth == 8 || h.depth == 16
                                                   : false;
  if (!sound_depth) {
    RefusePsd(notes_, "its header declares " + mode + " mode at depth " + std::to_string(h.depth) +
                          ", which Photoshop does not have");
  }
  const std::uint16_t least = h.mode == kPsdRgb ? 3 : 1;
  if (h.channels < least || h.channels > kMaxChannels) {
    RefusePsd(notes_, "its header declares " + std::to_string(h.channels) + " channels, where " +
                          mode + " mode has " + std::to_string(least) + " to " +
                          std::to_string(kMaxChannels));
  }
  const std::uint32_t most = h.big() ? kMaxPsbSide : kMaxPsdSide;
  const std::string size = std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels";
  if (h.width == 0 || h.height == 0 || h.width > most || h.height > most) {
    RefusePsd(notes_, "its header declares " + size + ", which a " + (h.big() ? "PSB" : "PSD") +
                          " file does not have (1 to " + std::to_string(most) + " a side)");
  }
  if (!Fits24BitStorage(h.width, h.height, max_pixel_bytes_)) {
    RefusePsd(notes_, "its header declares " + size + ", more than dravex can hold");
  }
}

void PsdReading::ReadColourModeData() {
  const char* section = "colour mode data";
  const std::uint64_t length = SectionLength(4, section);
  if (header_.mode != kPsdIndexed) {
    in_.Skip(length);
    return;
  }
  if (length != kTableBytes) {
    RefusePsd(notes_, "its colour mode data is " + std::to_string(length) +
                          " bytes long, not the 768 of an indexed picture's colour table");
  }
  std::uint8_t bytes[kTableBytes];
  in_.ReadBuffer(bytes, sizeof bytes);
  for (std::uint32_t i = 0; i < kTableEntries; ++i) {
    table_[i] = {bytes[2 * kTableEntries + i], bytes[kTableEntries + i], bytes[i]};
  }
}

void PsdReading::ReadResources() {
  const char* section = "image resources";
  std::uint64_t left = SectionLength(4, section);
  bool merged = true;
  while (left > 0) {
    // Signature, ID, the name's length byte.
    std::uint8_t head[7];
    if (left < sizeof head) {
      RefusePsd(notes_, "its image resources end inside a resource's header");
    }
    in_.ReadBuffer(head, sizeof head);
    left -= sizeof head;
    const auto id = static_cast<std::uint16_t>(BigEndianNumber(head + 4, 2));
    // The name with its length byte takes an even count of bytes.
    const std::uint64_t name = head[6] + std::uint64_t{head[6] % 2 == 0 ? 1u : 0u};
    if (left < name + 4) {
      RefusePsd(notes_, "its image resource " + std::to_string(id) +
                            " runs past the end of the image resources");
    }
    in_.Skip(name);
    std::uint8_t size_bytes[4];
    in_.ReadBuffer(size_bytes, sizeof size_bytes);
    left -= name + 4;
    const std::uint64_t size = BigEndianNumber(size_bytes, 4);
    if (left < size) {
      RefusePsd(notes_, "its image resource " + std::to_string(id) + " declares " +
                            std::to_string(size) + " bytes, past the end of the image resources");
    }
    // Its data takes an even count of bytes too; a writer may leave the
    // last one's padding out.
    const std::uint64_t padded = std::min(size + size % 2, left);
    std::uint8_t data[5] = {};
    const std::uint64_t read = std::min<std::uint64_t>(size, sizeof data);
    in_.ReadBuffer(data, static_cast<std::size_t>(read));
    in_.Skip(padded - read);
    left -= padded;
    if (id == kResourceVersionInfo && size >= 5) merged = data[4] != 0;
    if (id == kResourceEntryCount && size >= 2) {
      entries_ = static_cast<std::uint32_t>(BigEndianNumber(data, 2));
    }
    if (id == kResourceTransparentIndex && size >= 2) {
      transparent_ = static_cast<std::uint32_t>(BigEndianNumber(data, 2));
    }
  }
  if (!merged) {
    RefusePsd(notes_,
              "saved without its merged picture: turn on Maximize PSD and PSB File Compatibility "
              "(Preferences > File Handling) and save again");
  }
  if (header_.mode != kPsdIndexed) return;
  if (entries_ > kTableEntries) {
    RefusePsd(notes_, "its image resource 1046 gives " + std::to_string(entries_) +
                          " colours, more than a colour table's 256");
  }
  for (std::uint32_t i = entries_; i < kTableEntries; ++i) table_[i] = Bgr{};
  if (notes_ != nullptr) notes_->colour_entries = entries_;
}

void PsdReading::ReadLayerSection() {
  const char* section = "layer and mask section";
  const unsigned length_bytes = header_.big() ? 8 : 4;
  const std::uint64_t length = SectionLength(length_bytes, section);
  if (length == 0) return;
  const std::uint64_t end = in_.Position() + length;
  if (length < length_bytes) {
    RefusePsd(notes_, "its layer and mask section is " + std::to_string(length) +
                          " bytes long, too short for its layer info's length");
  }
  const std::uint64_t info = Number(length_bytes, section);
  const std::uint64_t left = length - length_bytes;
  if (left < info) {
    RefusePsd(notes_, "its layer info declares " + std::to_string(info) +
                          " bytes, more than its layer and mask section holds");
  }
  if (info >= 2) {
    layer_count_ = static_cast<std::int16_t>(Number(2, section));
  } else if (info == 0 && header_.depth == 16) {
    layer_count_ = LayerCountOfTaggedBlocks(left);
  }
  if (notes_ != nullptr) notes_->psd->layer_count = layer_count_;
  in_.Skip(end - in_.Position());
}

std::optional<std::int32_t> PsdReading::LayerCountOfTaggedBlocks(std::uint64_t left) {
  // The global layer mask info first, by its 4-byte length.
  if (left < 4) return std::nullopt;
  const std::uint64_t mask = Number(4, "layer and mask section");
  left -= 4;
  if (left < mask) return std::nullopt;
  in_.Skip(mask);
  left -= mask;
  // Then the blocks: signature, key, length, data padded to 4 bytes.
  for (;;) {
    std::uint8_t head[8];
    if (left < sizeof head + 4) return std::nullopt;
    in_.ReadBuffer(head, sizeof head);
    left -= sizeof head;
    if (std::memcmp(head, "8BIM", 4) != 0 && std::memcmp(head, "8B64", 4) != 0) {
      return std::nullopt;
    }
    bool long_length = false;
    for (const char* key : kLongTaggedBlocks) {
      long_length = long_length || (header_.big() && std::memcmp(head + 4, key, 4) == 0);
    }
    const unsigned length_bytes = long_length ? 8 : 4;
    if (left < length_bytes) return std::nullopt;
    const std::uint64_t length = Number(length_bytes, "layer and mask section");
    left -= length_bytes;
    if (left < length) return std::nullopt;
    if (std::memcmp(head + 4, "Lr16", 4) == 0 && length >= 2) {
      return static_cast<std::int16_t>(Number(2, "layer and mask section"));
    }
    const std::uint64_t padded = std::min(length + (4 - length % 4) % 4, left);
    in_.Skip(padded);
    left -= padded;
  }
}

TBitmap PsdReading::ReadImageData() {
  const auto compression = static_cast<std::uint16_t>(Number(2, "image data"));
  if (notes_ != nullptr) notes_->psd->compression = compression;
  PlaneShape shape;
  shape.width = header_.width;
  shape.height = header_.height;
  shape.depth = header_.depth;
  shape.channels = header_.channels;
  shape.big = header_.big();
  const unsigned colour = header_.mode == kPsdRgb ? 3 : 1;
  // The file's own word for a further channel that is the merged picture's
  // transparency: a negative layer count. A Bitmap picture, of one bit a
  // pixel, has no transparency: a further channel of it is dropped.
  const bool transparency =
      header_.mode != kPsdBitmap && header_.channels > colour && layer_count_ && *layer_count_ < 0;
  if (notes_ != nullptr) notes_->psd->transparency = transparency;
  // Its rows are unpacked also when no notes are asked, so that a row of
  // it that lies refuses the file for a cut as for check.
  shape.wanted = colour + (transparency ? 1 : 0);
  TBitmap image;
  PictureSink sink(image, header_, table_, notes_);
  sink.entries = entries_;
  if (header_.mode == kPsdIndexed) sink.transparent = transparent_;
  ReadPlanes(in_, compression, shape, sink, notes_);
  return image;
}

}  // namespace

bool BeginsAsPsd(const std::uint8_t* bytes, std::size_t count) {
  return count >= 4 && std::memcmp(bytes, "8BPS", 4) == 0;
}

TBitmap LoadPsd(TStream& in, std::uint64_t max_pixel_bytes, LoadNotes* notes) {
  if (notes != nullptr) notes->psd.emplace();
  return PsdReading(in, max_pixel_bytes, notes).Read();
}

}  // namespace dravex
