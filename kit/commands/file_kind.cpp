#include "kit/commands/file_kind.h"

#include <cstring>
#include <string_view>

#include "app/hex.h"
#include "bitmap/bitmap.h"
#include "bitmap/bmp_header.h"
#include "bitmap/png_format.h"
#include "bitmap/png_header.h"
#include "bitmap/psd_header.h"
#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/system.h"

namespace dravex::kit {
namespace {

using namespace std::string_view_literals;

constexpr const char* kSaveAsBmp =
    ", not a BMP, PNG, PSD, KRA or ORA file: save it from your paint program as PNG or BMP";

struct Signature {
  std::size_t offset;
  std::string_view bytes;
  const char* kind;
  const char* advice;
};

// GIMP's own file keeps its layers only, no merged picture to read.
constexpr const char* kExportAsPng =
    ", which keeps no merged picture: export it as PNG (File > Export As)";

// As each format's own description gives them. WebP is a RIFF file whose
// form type, at byte 8, says WEBP. A zip archive begins with a local
// entry's header, or, empty, with the end record; Krita's and
// OpenRaster's archives are taken by their reader before.
constexpr Signature kSignatures[] = {
    {0, "\xFF\xD8\xFF"sv, "a JPEG picture", kSaveAsBmp},
    {0, "GIF87a"sv, "a GIF picture", kSaveAsBmp},
    {0, "GIF89a"sv, "a GIF picture", kSaveAsBmp},
    {0, "II*\0"sv, "a TIFF picture", kSaveAsBmp},
    {0, "MM\0*"sv, "a TIFF picture", kSaveAsBmp},
    {8, "WEBP"sv, "a WebP picture", kSaveAsBmp},
    {0, "gimp xcf"sv, "a GIMP file (XCF)", kExportAsPng},
    {0, "PK\3\4"sv, "a zip archive", ", not a picture"},
    {0, "PK\5\6"sv, "a zip archive", ", not a picture"},
};

bool Begins(const std::uint8_t* bytes, std::size_t count, const Signature& signature) {
  if (count < signature.offset + signature.bytes.size()) return false;
  return std::memcmp(bytes + signature.offset, signature.bytes.data(), signature.bytes.size()) == 0;
}

// "PNG, RGBA, 8 bits a sample", as much as its header is read.
std::string PngKindText(const PngNotes& png, std::uint32_t palette_entries) {
  if (!png.header) return "PNG";
  const PngHeader& header = *png.header;
  std::string text = "PNG, " + ColourTypeName(header.colour_type) + ", " +
                     std::to_string(header.bit_depth) +
                     (header.bit_depth == 1 ? " bit a sample" : " bits a sample");
  if (header.colour_type == kPngPalette && palette_entries > 0) {
    text += ", " + std::to_string(palette_entries) + "-entry palette";
  }
  if (header.interlace == 1) text += ", interlaced";
  return text;
}

// "Photoshop (PSD), RGB, 8 bits a channel, PackBits, 14 layers", as far as
// the reader got: the layer section comes before the image data, so a
// compression read means the layer count is known, none being no layers.
std::string PsdKindText(const PsdNotes& psd, std::uint32_t colour_entries, bool loaded) {
  if (!psd.header) return "Photoshop";
  const PsdHeader& header = *psd.header;
  std::string text = header.version == 1 ? "Photoshop (PSD)"
                     : header.version == 2
                         ? "Photoshop (PSB)"
                         : "Photoshop (version " + std::to_string(header.version) + ")";
  text += ", " + PsdModeName(header.mode) + ", " + std::to_string(header.depth) +
          (header.depth == 1 ? " bit a channel" : " bits a channel");
  if (header.mode == kPsdIndexed && colour_entries > 0) {
    text += ", " + std::to_string(colour_entries) + "-entry colour table";
  }
  if (psd.compression) text += ", " + PsdCompressionName(*psd.compression);
  if (psd.layer_count || psd.compression) {
    // Negative says the merged picture has a transparency; the count is
    // the same. 64 bits: the most negative count has no 32-bit opposite.
    const std::int64_t stored = psd.layer_count.value_or(0);
    const std::int64_t layers = stored < 0 ? -stored : stored;
    text += layers == 0   ? ", no layers"
            : layers == 1 ? ", 1 layer"
                          : ", " + std::to_string(layers) + " layers";
  }
  if (loaded) text += ": its merged picture is read";
  return text;
}

std::string ArchiveKindText(const LoadNotes& notes) {
  std::string text =
      notes.archive->kind == ArchiveKind::kKrita ? "Krita (KRA)" : "OpenRaster (ORA)";
  if (notes.png) text += ", its merged picture: " + PngKindText(*notes.png, notes.colour_entries);
  return text;
}

std::string BmpKindText(const BmpHeader& header) {
  const std::optional<BmpKind> kind = PixelKindOf(header);
  std::string text;
  if (!kind) {
    text = std::to_string(header.bit_count) + " bits per pixel with compression " +
           std::to_string(header.compression) + ", which dravex does not read";
  } else {
    const std::string colours = std::to_string(ColourTableEntries(header)) + "-entry colour table";
    switch (*kind) {
      case BmpKind::kIndexed1:
      case BmpKind::kIndexed4:
      case BmpKind::kIndexed8:
        text = std::to_string(header.bit_count) + "-bit indexed, " + colours;
        break;
      case BmpKind::kRle8:
      case BmpKind::kRle4:
        text = std::to_string(header.bit_count) + "-bit run-length compressed, " + colours;
        break;
      case BmpKind::kPlain16: text = "16-bit (5-5-5)"; break;
      case BmpKind::kPlain32: text = "32-bit"; break;
      case BmpKind::kBitFields16:
      case BmpKind::kBitFields32:
        text = std::to_string(header.bit_count) + "-bit with channel masks red " +
               HexDigits(header.masks[0]) + ", green " + HexDigits(header.masks[1]) + ", blue " +
               HexDigits(header.masks[2]);
        break;
      case BmpKind::kRgb24: text = "24-bit"; break;
    }
  }
  if (header.core()) text += ", old 12-byte header";
  if (header.height < 0) text += ", rows stored top row first";
  return text;
}

}  // namespace

// A PNG signature as a copy made as text (its line ends changed) or over a
// 7-bit line (the top bit dropped) leaves it: the letters are there, or all
// but a byte or two is; the reader takes only the signature whole.
bool DamagedPngSignature(const std::uint8_t* bytes, std::size_t count) {
  if (count < sizeof kPngSignature) return false;
  std::size_t same = 0;
  for (std::size_t i = 0; i < sizeof kPngSignature; ++i) same += bytes[i] == kPngSignature[i];
  if (same == sizeof kPngSignature) return false;
  return std::memcmp(bytes + 1, kPngSignature + 1, 3) == 0 || same >= sizeof kPngSignature - 2;
}

std::optional<std::string> ForeignKind(const std::uint8_t* bytes, std::size_t count) {
  if (DamagedPngSignature(bytes, count)) return kDamagedPngKind;
  for (const Signature& signature : kSignatures) {
    if (signature.offset == 8 && !Begins(bytes, count, {0, "RIFF"sv, "", ""})) continue;
    if (Begins(bytes, count, signature)) return std::string(signature.kind) + signature.advice;
  }
  return std::nullopt;
}

std::string TemplateKind(const std::string& path, const LoadNotes& notes, bool loaded) {
  if (notes.empty_file) return kEmptyKind;
  // An archive's merged picture has PNG notes too: the archive is named.
  if (notes.archive) return ArchiveKindText(notes);
  if (notes.psd) return PsdKindText(*notes.psd, notes.colour_entries, loaded);
  if (notes.png) return PngKindText(*notes.png, notes.colour_entries);
  if (notes.bmp.header) return BmpKindText(*notes.bmp.header);
  if (IsFolder(path)) return kFolderKind;
  return ForeignKind(notes.first_bytes.data(), notes.first_count).value_or("unreadable");
}

std::string ReaderFaults(const LoadNotes& notes) {
  std::string faults;
  for (const std::string* fault :
       {notes.psd ? &notes.psd->fault : nullptr, notes.archive ? &notes.archive->fault : nullptr,
        notes.png ? &notes.png->fault : nullptr}) {
    if (fault != nullptr && !fault->empty()) faults += "; " + *fault;
  }
  return faults;
}

std::optional<std::string> ForeignKindOfFile(const std::string& path) {
  if (IsFolder(path)) return kFolderKind;
  LoadNotes notes;
  try {
    TFileStream file(path, FileMode::kOpenShared);
    if (file.Size() == 0) return kEmptyKind;
    // Read as the cut read it, for what the reader found.
    TBitmap picture;
    picture.LoadTemplateFromStream(file, kMaxPixelBytes, &notes);
    // It loads: what stopped the cut lies elsewhere.
    return std::nullopt;
  } catch (const Exception&) {
    // The notes hold what the reader got to; a file that cannot be opened
    // leaves them empty, and is none of these.
  }
  if (notes.psd || notes.archive) return TemplateKind(path, notes, false) + ReaderFaults(notes);
  return ForeignKind(notes.first_bytes.data(), notes.first_count);
}

}  // namespace dravex::kit
