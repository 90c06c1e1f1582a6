// The program's names are UTF-8; the system's wide calls take UTF-16. Only
// the files of this folder convert, at the calls themselves.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/unicode.h"

namespace dravex {

// The name as the wide calls take it; none when it is not UTF-8, which no
// name that came in through the wide command line can be.
inline std::optional<std::wstring> Wide(std::string_view utf8) {
  const std::optional<std::u16string> utf16 = Utf8ToUtf16(utf8);
  if (!utf16) return std::nullopt;
  return std::wstring(utf16->begin(), utf16->end());
}

// The system's UTF-16 text as UTF-8; none for an unpaired surrogate.
inline std::optional<std::string> Narrow(std::wstring_view utf16) {
  return Utf16ToUtf8(std::u16string(utf16.begin(), utf16.end()));
}

}  // namespace dravex
