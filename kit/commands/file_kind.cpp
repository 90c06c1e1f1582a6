#include "kit/commands/file_kind.h"

#include <cstring>
#include <string_view>

#include "bitmap/png_format.h"
#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/system.h"

namespace dravex::kit {
namespace {

using namespace std::string_view_literals;

constexpr const char* kSaveAsBmp =
    ", not a BMP or PNG: save it from your paint program as PNG or BMP";

struct Signature {
  std::size_t offset;
  std::string_view bytes;
  const char* kind;
};

// As each format's own description gives them. WebP is a RIFF file whose
// form type, at byte 8, says WEBP.
constexpr Signature kSignatures[] = {
    {0, "\xFF\xD8\xFF"sv, "a JPEG picture"}, {0, "GIF87a"sv, "a GIF picture"},
    {0, "GIF89a"sv, "a GIF picture"},        {0, "II*\0"sv, "a TIFF picture"},
    {0, "MM\0*"sv, "a TIFF picture"},        {8, "WEBP"sv, "a WebP picture"},
    {0, "8BPS"sv, "a Photoshop file"},       {0, "gimp xcf"sv, "a GIMP file"},
};

bool Begins(const std::uint8_t* bytes, std::size_t count, const Signature& signature) {
  if (count < signature.offset + signature.bytes.size()) return false;
  return std::memcmp(bytes + signature.offset, signature.bytes.data(), signature.bytes.size()) == 0;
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
    if (signature.offset == 8 && !Begins(bytes, count, {0, "RIFF"sv, ""})) continue;
    if (Begins(bytes, count, signature)) return std::string(signature.kind) + kSaveAsBmp;
  }
  return std::nullopt;
}

std::optional<std::string> ForeignKindOfFile(const std::string& path) {
  if (IsFolder(path)) return kFolderKind;
  try {
    TFileStream file(path, FileMode::kOpenShared);
    if (file.Size() == 0) return kEmptyKind;
    std::uint8_t bytes[kSignatureBytes];
    return ForeignKind(bytes, file.Read(bytes, sizeof bytes));
  } catch (const Exception&) {
    return std::nullopt;
  }
}

}  // namespace dravex::kit
