// A stand-in for the default browser, for the tests under Wine: registered
// as the program that opens .html files, it records each page it is given,
// so that a test sees what the kit opened without anything leaving Wine.
//
//   browser PAGE
//       copies PAGE to RECORD\page-N.html (when it can) and then writes its
//       path, as it was given (UTF-8), to RECORD\given-N.txt, N counting 1,
//       2, ... over the pages recorded there; RECORD is the folder
//       DRAVEX_BROWSER_RECORD names. given-N.txt appears whole, in one
//       rename, once the copy is complete.
//
// A window program, as a browser is: it has no console, nor takes one.
// Exit code 0, or 2 for a wrong command line, 3 when it cannot record.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

namespace {

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  const bool written =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) != FALSE &&
      put == bytes.size();
  return CloseHandle(file) != FALSE && written;
}

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
  }
  return bytes;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr || count != 2) return 2;
  const std::wstring page = words[1];
  static wchar_t record[32768];
  const DWORD length = GetEnvironmentVariableW(L"DRAVEX_BROWSER_RECORD", record, 32768);
  if (length == 0 || length >= 32768) return 3;
  const std::wstring folder(record, length);
  int n = 1;
  while (Exists(folder + L"\\given-" + std::to_wstring(n) + L".txt")) ++n;
  const std::wstring number = std::to_wstring(n);
  const std::wstring given = folder + L"\\given-" + number + L".txt";
  const std::wstring partial = given + L".partial";
  // A page that cannot be copied is still recorded as given, without its copy.
  CopyFileW(page.c_str(), (folder + L"\\page-" + number + L".html").c_str(), FALSE);
  if (!WriteWhole(partial, Utf8(page)) || !MoveFileExW(partial.c_str(), given.c_str(), 0)) {
    return 3;
  }
  LocalFree(words);
  return 0;
}
