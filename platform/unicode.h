// Names cross the Windows boundary as UTF-16 and live inside the program as
// UTF-8. Both conversions are strict: text that is not well formed gives
// none, never a replacement character, so that no name is changed on the way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravex {

// None for an unpaired surrogate.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

// None for bytes that are not UTF-8: a stray continuation byte, a sequence
// cut short, an overlong form, a surrogate's code or one past U+10FFFF.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

}  // namespace dravex
