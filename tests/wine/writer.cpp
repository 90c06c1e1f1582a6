// A small Windows program for the tests under Wine that saves a file as a
// paint program does, from the Windows side: Wine keeps its sharing rules
// among Windows programs only, so a writer on the Linux side would never be
// seen holding the file. It takes its orders on standard input, one a line,
// and answers each on standard output the moment it is carried out:
//
//   write SOURCE TARGET   opens TARGET in place (created if missing) for
//                         writing, sharing it with readers only, empties
//                         it, writes SOURCE's bytes into it and closes it:
//                         "closed"
//   half SOURCE TARGET    the same, but writes only the first half of the
//                         bytes and keeps TARGET open: "half"
//   rest                  writes the rest of that half-written save and
//                         closes it: "closed"
//   rename SOURCE TARGET  writes TARGET.new whole, closes it and moves it
//                         over TARGET: "closed"
//   short TARGET          answers TARGET's 8.3 short name, as
//                         GetShortPathNameW gives it (TARGET itself where
//                         the volume makes none)
//   quit                  ends the writer, exit code 0
//
// Names are UTF-8 and hold no blanks. It says "ready" once it takes orders,
// so that the tests tell a writer that runs from one that Wine never
// started. A failed order answers "error N", N the system's error code (87
// for an order it does not know), and the writer takes the next one. The
// end of its input ends it as quit does.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Windows' own code for an order that makes no sense here.
constexpr DWORD kBadOrder = ERROR_INVALID_PARAMETER;

std::wstring Wide(const std::string& text) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

void Answer(const std::string& answer) {
  std::printf("%s\n", answer.c_str());
  std::fflush(stdout);
}

std::string Failure(DWORD error) { return "error " + std::to_string(error); }

// SOURCE's bytes, or none with the system's error in `error`.
std::optional<std::vector<char>> ReadSource(const std::string& source, DWORD& error) {
  const HANDLE file = CreateFileW(Wide(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return std::nullopt;
  }
  std::vector<char> bytes;
  char buffer[64 * 1024];
  DWORD got = 0;
  BOOL read = FALSE;
  while ((read = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  error = read ? 0 : GetLastError();
  CloseHandle(file);
  if (!read) return std::nullopt;
  return bytes;
}

// 0, or the system's error. In 64 KiB writes, as a program's buffered
// stream writes: the file grows while a watch may look.
DWORD WriteAll(HANDLE file, const char* data, std::size_t size) {
  constexpr std::size_t kChunk = 64 * 1024;
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(size < kChunk ? size : kChunk);
    DWORD put = 0;
    if (!WriteFile(file, data, chunk, &put, nullptr)) return GetLastError();
    data += put;
    size -= put;
  }
  return 0;
}

// TARGET opened as a program that saves in place opens it: readers may look
// meanwhile, nobody else may write, and the old bytes go.
HANDLE OpenInPlace(const std::string& target, DWORD& error) {
  const HANDLE file = CreateFileW(Wide(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return file;
  }
  if (!SetEndOfFile(file)) {
    error = GetLastError();
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// The save that `half` began: its file, and the bytes still to write.
struct HalfSave {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::vector<char> rest;
};

std::string Write(const std::string& source, const std::string& target, bool half, HalfSave& open) {
  DWORD error = 0;
  const std::optional<std::vector<char>> bytes = ReadSource(source, error);
  if (!bytes) return Failure(error);
  const HANDLE file = OpenInPlace(target, error);
  if (file == INVALID_HANDLE_VALUE) return Failure(error);
  const std::size_t first = half ? bytes->size() / 2 : bytes->size();
  if ((error = WriteAll(file, bytes->data(), first)) != 0) {
    CloseHandle(file);
    return Failure(error);
  }
  if (half) {
    open.file = file;
    open.rest.assign(bytes->begin() + static_cast<std::ptrdiff_t>(first), bytes->end());
    return "half";
  }
  return CloseHandle(file) ? "closed" : Failure(GetLastError());
}

std::string Rest(HalfSave& open) {
  if (open.file == INVALID_HANDLE_VALUE) return Failure(kBadOrder);
  const DWORD error = WriteAll(open.file, open.rest.data(), open.rest.size());
  const BOOL closed = CloseHandle(open.file);
  const DWORD close_error = closed ? 0 : GetLastError();
  open = HalfSave{};
  if (error != 0) return Failure(error);
  return closed ? "closed" : Failure(close_error);
}

std::string Rename(const std::string& source, const std::string& target) {
  DWORD error = 0;
  const std::optional<std::vector<char>> bytes = ReadSource(source, error);
  if (!bytes) return Failure(error);
  const std::wstring temporary = Wide(target + ".new");
  const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure(GetLastError());
  error = WriteAll(file, bytes->data(), bytes->size());
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (error == 0 &&
      !MoveFileExW(temporary.c_str(), Wide(target).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = GetLastError();
  }
  if (error != 0) {
    DeleteFileW(temporary.c_str());
    return Failure(error);
  }
  return "closed";
}

std::string ShortName(const std::string& target) {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetShortPathNameW(Wide(target).c_str(), buffer, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return Failure(GetLastError());
  const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0,
                                       nullptr, nullptr);
  std::string name(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), name.data(), size, nullptr,
                      nullptr);
  return name;
}

}  // namespace

int main() {
  Answer("ready");
  HalfSave open;
  char line[4096];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    std::istringstream words(line);
    std::string order, source, target, extra;
    words >> order >> source >> target >> extra;
    const bool two_names = !target.empty() && extra.empty();
    const bool no_names = source.empty();
    // One save at a time: a half-written one takes only its rest.
    const bool free = open.file == INVALID_HANDLE_VALUE;
    if (order == "quit" && no_names) break;
    if (order == "write" && two_names && free) {
      Answer(Write(source, target, false, open));
    } else if (order == "half" && two_names && free) {
      Answer(Write(source, target, true, open));
    } else if (order == "rest" && no_names) {
      Answer(Rest(open));
    } else if (order == "rename" && two_names && free) {
      Answer(Rename(source, target));
    } else if (order == "short" && !source.empty() && target.empty()) {
      Answer(ShortName(source));
    } else {
      Answer(Failure(kBadOrder));
    }
  }
  if (open.file != INVALID_HANDLE_VALUE) CloseHandle(open.file);
  return 0;
}
