// The skin folder named in a text file, for a batch file that must never
// carry a folder's name in its own text (cmd reads a batch file in a code
// page): a user writes the path into the file with any editor.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace dravex::kit {

// Decodes text that is not UTF-8 (FromAnsiCodePage, or a stand-in in tests).
using AnsiDecoder = std::string (*)(std::string_view);

// The folder a folder file's bytes name, in UTF-8: the first line that is
// not blank, without the blanks around it (spaces, tabs, CR) and one pair of
// double quotes around it. The bytes are UTF-8, after a byte-order mark or
// without one, or UTF-16 after its byte-order mark (either byte order), else
// text of the ANSI code page. None when no line names a folder: the file is
// empty or blank, its lines hold only "", or its UTF-16 is broken.
std::optional<std::string> FolderInText(std::string_view bytes,
                                        AnsiDecoder ansi = FromAnsiCodePage);

}  // namespace dravex::kit
