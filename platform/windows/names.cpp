#include "platform/windows/names.h"

#include <windows.h>

#include <climits>
#include <vector>

#include "platform/system.h"
#include "platform/windows/wide.h"

namespace dravex {
namespace {

// A path that one of the two calls gives: asked for its length first, then
// for the path; none when the call fails (nothing has the path).
template <typename Call>
std::optional<std::wstring> Converted(const std::wstring& path, Call call) {
  const DWORD size = call(path.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::vector<wchar_t> converted(size);
  const DWORD length = call(path.c_str(), converted.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  return std::wstring(converted.data(), length);
}

}  // namespace

std::optional<std::wstring> LongPath(const std::wstring& path) {
  return Converted(path, GetLongPathNameW);
}

std::optional<std::wstring> ShortPath(const std::wstring& path) {
  return Converted(path, GetShortPathNameW);
}

std::wstring LastName(const std::wstring& path) {
  const std::optional<std::string> narrow = Narrow(path);
  if (!narrow) return path;
  return Wide(FinalName(*narrow)).value_or(path);
}

bool SameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() > INT_MAX || b.size() > INT_MAX) return false;
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace dravex
