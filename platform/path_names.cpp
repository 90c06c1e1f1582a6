/*
 * Locates a path's last name as a span, which FinalName copies out, and tests endings ignoring
 * ASCII case.
 */
#include "platform/path_names.h"

#include <algorithm>
#include <string>

#include "platform/system.h"

namespace dravex {

NameSpan LastName(std::string_view path, const PathCharacters& characters) {
  std::size_t end = path.size();
  // Separators at the end name no name of their own; a root keeps its one.
  while (end > 1 && characters.folder_ends.find(path[end - 1]) != std::string_view::npos) {
    --end;
  }
  const std::string_view kept = path.substr(0, end);
  const std::size_t behind = kept.find_last_of(characters.name_follows);
  // For "/" the separator is at 0, so start is 1 and the size 0.
  const std::size_t start = behind == std::string_view::npos ? 0 : behind + 1;
  return {start, end - start};
}

std::string FinalName(const std::string& path) {
  const NameSpan name = LastName(path);
  return path.substr(name.start, name.size);
}

bool EndsInNoCase(std::string_view name, std::string_view ending) {
  // For a shorter name the subtraction below would wrap around and substr throw.
  if (name.size() < ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  // Only the name's letters are lowered, so a capital in `ending` never matches.
  return std::equal(tail.begin(), tail.end(), ending.begin(),
                    [](char a, char b) { return LowerAtoZ(a) == b; });
}

}  // namespace dravex
