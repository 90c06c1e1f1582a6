#include "kit/commands/folder_file.h"

#include "platform/unicode.h"

namespace dravex::kit {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r";

std::string_view Trimmed(std::string_view line) {
  const std::size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

// The text of a file with a UTF-16 byte-order mark, as Notepad saves
// "UTF-16"; none when a unit is cut short or unpaired.
std::optional<std::string> FromUtf16(std::string_view bytes) {
  const bool little = bytes[0] == '\xFF';
  std::u16string units;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto low = static_cast<unsigned char>(bytes[i + (little ? 0 : 1)]);
    const auto high = static_cast<unsigned char>(bytes[i + (little ? 1 : 0)]);
    units.push_back(static_cast<char16_t>(high << 8 | low));
  }
  if (bytes.size() % 2 != 0) return std::nullopt;
  return Utf16ToUtf8(units);
}

}  // namespace

FolderText FolderInText(std::string_view bytes, AnsiDecoder ansi) {
  std::string text;
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    const std::optional<std::string> utf16 = FromUtf16(bytes);
    if (!utf16) return {};
    text = *utf16;
  } else {
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      bytes.remove_prefix(kByteOrderMark.size());
    }
    // Bytes that are not UTF-8 are Notepad's "ANSI", every older editor's
    // way of saving.
    text = Utf8ToUtf16(bytes) ? std::string(bytes) : ansi(bytes);
  }
  if (text.find('\0') != std::string::npos) return {std::nullopt, true};
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = Trimmed(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
      line = line.substr(1, line.size() - 2);
    }
    // A lone quote is half of an empty pair, not a name.
    if (!line.empty() && line != "\"") return {std::string(line)};
  }
  return {};
}

}  // namespace dravex::kit
