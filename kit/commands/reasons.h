// Why a file or folder the kit was to write cannot be, in the author's
// words, after the system's own text where there is one: the folder is
// missing, a file stands where a folder should, no right to write, the disk
// is full. What is wrong is looked at on disk when the failure is told,
// never guessed.
#pragma once

#include <optional>
#include <string>

namespace dravex {
class Exception;
}

namespace dravex::kit {

// Why the skin folder (absolute) cannot be used, without making it: it
// exists as a folder, or its parent does and takes new folders. The line
// names the folder, and `source`, the file its name was read from, when
// there is one. None when it can be used.
std::optional<std::string> SkinFolderProblem(const std::string& skin,
                                             const std::string& source = "");

// The line that follows dravex's report of a failed cut: the skin folder's
// problem, else, for a piece that was not written, the piece and why (the
// disk is full, ...). None when there is nothing to say in words.
std::optional<std::string> SkinFolderLine(const Exception& error, const std::string& skin,
                                          const std::string& source = "");

// The reason a file at `path` was not written, for the error its save
// raised: the error's message, the system's text for its code, and what is
// seen to be wrong with the place.
std::string NotWrittenBecause(const Exception& error, const std::string& path);

// The same, naming the file first when the error's own message does not
// ("Stream write error" names none): `PATH: not written: REASON`.
std::string FileNotWritten(const Exception& error, const std::string& path);

}  // namespace dravex::kit
