// What the programs read from a path's names by rules that are the same on
// every system, over the system's own path characters: where the last name
// lies, and a name's ending.
#pragma once

#include <cstddef>
#include <string_view>

namespace dravex {

// The characters of the system's paths: those that end a folder ('/'; on
// Windows '\' as well), and those a name begins right behind (the same, and
// on Windows a drive's colon: "C:x.bmp"). One definition per system, in
// platform/posix/system.cpp and platform/windows/system.cpp.
struct PathCharacters {
  std::string_view folder_ends;
  std::string_view name_follows;
};
extern const PathCharacters kPathCharacters;

// Where the last name of a path lies: behind its last separator, with
// separators at the path's end not part of it ("a/b/" is "b", at 2). A root
// ("/", "C:\") has an empty last name behind it. FinalName (platform/system.h)
// is this name; a save's temporary goes before it (platform/file_stream.cpp).
// Another system's characters may be given, for the tests of its rule.
struct NameSpan {
  std::size_t start = 0;
  std::size_t size = 0;
  friend bool operator==(const NameSpan&, const NameSpan&) = default;
};
NameSpan LastName(std::string_view path, const PathCharacters& characters = kPathCharacters);

// The letter in lower case for A to Z; every other byte as it is.
constexpr char LowerAtoZ(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the name ends in `ending`, which is given in lower case, the
// name's letters A to Z matching in either case: a file kind's ending as the
// kit reads it (".png", ".html").
bool EndsInNoCase(std::string_view name, std::string_view ending);

}  // namespace dravex
