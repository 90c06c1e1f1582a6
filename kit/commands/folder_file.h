// The skin folder named in a text file, skin-folder.txt beside cut-skin.exe:
// a user writes the path into the file with any editor, in any language.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace dravex::kit {

// Decodes text that is not UTF-8 (FromAnsiCodePage, or a stand-in in tests).
using AnsiDecoder = std::string (*)(std::string_view);

// What a folder file's bytes say.
struct FolderText {
  std::optional<std::string> folder;  // in UTF-8; none when no line names one
  bool holds_nul = false;             // a U+0000 in the text: no folder at all
  friend bool operator==(const FolderText&, const FolderText&) = default;
};

// The folder a folder file's bytes name: the first line that is not blank,
// without the blanks around it (spaces, tabs, CR) and one pair of double
// quotes around it. The bytes are UTF-8, after a byte-order mark or without
// one, or UTF-16 after its byte-order mark (either byte order), else text of
// the ANSI code page. No folder when no line names one: the file is empty or
// blank, its lines hold only "" or a lone ", or its UTF-16 is broken. A
// U+0000 anywhere (UTF-16 saved without its mark, read as UTF-8) names no
// folder either: no path holds one, and the text is not what its author
// wrote.
FolderText FolderInText(std::string_view bytes, AnsiDecoder ansi = FromAnsiCodePage);

}  // namespace dravex::kit
