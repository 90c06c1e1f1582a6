// A file's names as Windows keeps them: a long name and, on volumes that
// make them, an 8.3 short one (NTFS's LONGNA~1.BMP, Wine's LONG~DDV.BMP),
// either of which opens the file; and names compared as the system compares
// them, every letter's case ignored. The program asks the system, never
// folds letters of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravex {

// The path with each short name in it replaced by its long name
// (GetLongPathNameW); none when nothing has the path.
std::optional<std::wstring> LongPath(const std::wstring& path);

// The path with each name that has a short form in that form
// (GetShortPathNameW); none when nothing has the path.
std::optional<std::wstring> ShortPath(const std::wstring& path);

// The last name of a path, behind its folders (FinalName's rule).
std::wstring LastName(const std::wstring& path);

// Whether two names are one to the file system: CompareStringOrdinal with
// letter case ignored, as NTFS and Wine compare them.
bool SameName(std::wstring_view a, std::wstring_view b);

}  // namespace dravex
