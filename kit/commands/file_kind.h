// What a template that is no BMP or PNG file is, told from its first bytes as the
// formats sign themselves, and what the author can do about it: for check's
// "kind:" line and the line cut and watch add to their report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace dravex::kit {

inline constexpr const char* kFolderKind =
    "a folder, not a file: give the template's picture file itself";
inline constexpr const char* kEmptyKind =
    "an empty file: save the template again from your paint program";

inline constexpr const char* kDamagedPngKind =
    "a PNG picture damaged in transfer (its first bytes were changed)";

// How many of a file's first bytes tell the formats apart.
inline constexpr std::size_t kSignatureBytes = 16;

// The kind of a file that begins with these bytes (all of it, when it is
// shorter), when they are another format's signature or a PNG signature
// damaged; none for anything else, a BMP or PNG among them.
std::optional<std::string> ForeignKind(const std::uint8_t* bytes, std::size_t count);

// The same for the file at `path`, read for its first bytes; a folder and an
// empty file are told too. None when it cannot be read or is none of them.
std::optional<std::string> ForeignKindOfFile(const std::string& path);

}  // namespace dravex::kit
