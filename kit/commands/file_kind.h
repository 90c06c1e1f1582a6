// What kind of file a template is, from the loader's notes: for check's
// "kind:" line, and the line cut and watch add to their report when a
// template does not load. A file of a format no reader takes is told from
// its first bytes as the formats sign themselves, with what the author can
// do about it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "bitmap/load_notes.h"

namespace dravex::kit {

inline constexpr const char* kFolderKind =
    "a folder, not a file: give the template's picture file itself";
inline constexpr const char* kEmptyKind =
    "an empty file: save the template again from your paint program";

inline constexpr const char* kDamagedPngKind =
    "a PNG picture damaged in transfer (its first bytes were changed)";

// The kind of a file that begins with these bytes (all of it, when it is
// shorter) and that no reader took, when they are another format's
// signature or a PNG signature damaged; none for anything else.
std::optional<std::string> ForeignKind(const std::uint8_t* bytes, std::size_t count);

// The kind of the template at `path` as loading it (`loaded`: it loaded)
// left these notes: its format and what its headers say, as much as the
// reader got to; a foreign kind by its first bytes; "unreadable" when
// nothing tells.
std::string TemplateKind(const std::string& path, const LoadNotes& notes, bool loaded);

// Why the readers refused the file, in their own words: a Photoshop file's
// or an archive's fault, then its PNG's, each after "; ". Empty when the
// notes hold none.
std::string ReaderFaults(const LoadNotes& notes);

// For a template that cut or watch could not load: the file at `path`
// loaded again for its notes. A Photoshop file or a layered archive is told
// by its kind with its reader's faults (what to turn on, what to save
// again); a folder, an empty file and a foreign kind as above. None when it
// cannot be opened, when it loads now, for a BMP or a PNG, and for anything
// else.
std::optional<std::string> ForeignKindOfFile(const std::string& path);

}  // namespace dravex::kit
