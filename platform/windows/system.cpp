#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>
#include <shellapi.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_calls.h"
#include "platform/folder_calls.h"
#include "platform/path_names.h"
#include "platform/system.h"
#include "platform/windows/names.h"
#include "platform/windows/wide.h"

// The linker's symbol at the executable's image base.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace dravex {

void PrepareProcess() {
  // A console tool: no message boxes for a drive without a disk.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  file_calls::CatchInterrupts();
}

namespace {

// Folders and files by the program's UTF-8 name: the attributes, or
// INVALID_FILE_ATTRIBUTES for a name the system does not have.
DWORD AttributesOf(const std::string& path) {
  const std::optional<std::wstring> name = Wide(path);
  return name ? GetFileAttributesW(name->c_str()) : INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::string SystemErrorDescription(int code) {
  wchar_t buffer[512];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, static_cast<DWORD>(code), 0, buffer, 512, nullptr);
  return Narrow(std::wstring_view(buffer, length)).value_or("");
}

namespace {

// The running executable's whole path; empty when the system cannot say.
std::wstring_view ModulePath() {
  // Long enough for a long-path-aware process's own file name.
  static wchar_t buffer[32768];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
  return std::wstring_view(buffer, length < 32768 ? length : 0);
}

}  // namespace

std::string ModuleFileName() {
  const std::wstring_view path = ModulePath();
  const std::size_t slash = path.find_last_of(L"\\/");
  const std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
  // The name as it is, or the program's own when the system's has no UTF-8 form.
  return Narrow(name).value_or("dravex.exe");
}

std::string ModuleFolder() {
  const std::wstring_view path = ModulePath();
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring_view::npos) return "";
  return Narrow(path.substr(0, slash)).value_or("");
}

bool DropsStartPrograms() { return true; }

std::string FromAnsiCodePage(std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return "";
  const int size = static_cast<int>(text.size());
  // Every byte of an ANSI code page gives at most one UTF-16 unit.
  std::wstring wide(text.size(), L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), size);
  wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return Narrow(wide).value_or("");
}

std::uintptr_t CodeOffset(std::uintptr_t address) {
  return address - reinterpret_cast<std::uintptr_t>(&__ImageBase);
}

// The system takes either slash between folders; a drive's colon ends its
// name too ("C:x.bmp" is x.bmp in drive C's current folder), but is no
// separator to drop from a path's end ("C:" names the drive).
const PathCharacters kPathCharacters{"\\/", "\\/:"};

// The backslash is the system's own separator.
std::string NativePath(const std::string& path) { return path; }

std::string JoinPath(const std::string& folder, const std::string& relative) {
  return folder + "\\" + relative;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool PathExists(const std::string& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

std::string ContainingFolder(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  const std::size_t slash = folder.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  // A drive's root keeps its separator.
  if (slash == 2 && folder[1] == ':') return folder.substr(0, 3);
  return folder.substr(0, slash);
}

bool MeansDiskFull(int code) { return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL; }

bool SameFinalName(const std::string& a, const std::string& b) {
  // The name a folder keeps for the path: the long one of a file that has it.
  const auto kept = [](const std::string& path) -> std::optional<std::wstring> {
    const std::optional<std::wstring> name = Wide(path);
    if (!name) return std::nullopt;
    return LastName(LongPath(*name).value_or(*name));
  };
  const std::optional<std::wstring> x = kept(a), y = kept(b);
  return x && y && SameName(*x, *y);
}

// A folder's read-only attribute keeps no file out of it (Explorer sets it
// on customised folders); its rights show when the first file is made.
bool MayWriteIn(const std::string& folder) { return IsFolder(folder); }

std::optional<std::uint64_t> SizeOf(const std::string& path) {
  const std::optional<std::wstring> name = Wide(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!name || !GetFileAttributesExW(name->c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return std::nullopt;
  return std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
}

FileLook LookAt(const std::string& path) {
  const std::optional<std::wstring> name = Wide(path);
  if (!name) return {};
  // For its attributes only, shared with everyone, so that a file another
  // program has open is looked at all the same (a paint program may be
  // writing, replacing or deleting it at this moment); a folder too.
  const HANDLE file = CreateFileW(name->c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known) return {};
  FileLook look;
  look.present = true;
  // 100-nanosecond ticks.
  const std::uint64_t ticks =
      std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 | info.ftLastWriteTime.dwLowDateTime;
  look.modified = static_cast<std::int64_t>(ticks & 0x7FFFFFFFFFFFFFFF);
  look.size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  look.identity = {info.dwVolumeSerialNumber,
                   std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
  return look;
}

std::string AbsolutePath(const std::string& path) {
  const std::optional<std::wstring> name = Wide(path);
  if (!name || name->empty()) return path;
  const DWORD size = GetFullPathNameW(name->c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::vector<wchar_t> full(size);
  const DWORD length = GetFullPathNameW(name->c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  return Narrow(std::wstring_view(full.data(), length)).value_or(path);
}

std::optional<std::string> CurrentFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::nullopt;
  std::vector<wchar_t> folder(size);
  const DWORD length = GetCurrentDirectoryW(size, folder.data());
  if (length == 0 || length >= size) return std::nullopt;
  return Narrow(std::wstring_view(folder.data(), length));
}

std::string LocalTimeOfDay() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{local.wHour}, unsigned{local.wMinute},
                unsigned{local.wSecond});
  return text;
}

void SleepFor(int milliseconds) { file_calls::Pause(std::chrono::milliseconds(milliseconds)); }

void TreatInterruptsAsNormalEnd() { file_calls::SetInterruptEnd(InterruptEnd::kNormal); }

int CreateFolder(const std::string& path) {
  const std::optional<std::wstring> name = Wide(path);
  if (!name) return ERROR_NO_UNICODE_TRANSLATION;
  if (CreateDirectoryW(name->c_str(), nullptr)) return 0;
  const DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS ? 0 : static_cast<int>(error);
}

std::string TemporaryFolder() {
  // GetTempPathW's longest answer, and its closing null.
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return "";
  std::wstring_view path(buffer, length);
  // "C:\" keeps its backslash: "C:" alone would be the drive's current folder.
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
  return Narrow(path).value_or("");
}

bool OpenWithDefaultProgram(const std::string& path) {
  const std::optional<std::wstring> name = Wide(path);
  if (!name) return false;
  // The shell's handlers may use COM, which it wants initialised this way.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // Returns once the program is started, never with a dialog of its own.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = name->c_str();
  info.nShow = SW_SHOWNORMAL;
  const bool opened = ShellExecuteExW(&info) != FALSE;
  if (SUCCEEDED(com)) CoUninitialize();
  return opened;
}

// The library's numbers are the system's own error codes.
EInOutError MakeSystemInOutError(int code) { return MakeInOutError(code); }

}  // namespace dravex

namespace dravex::folder_calls {

int Enter(const std::string& path) {
  // An empty name would leave the current directory where it is; it names no
  // skin folder.
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  const std::optional<std::wstring> name = Wide(path);
  if (!name) return ERROR_NO_UNICODE_TRANSLATION;
  return SetCurrentDirectoryW(name->c_str()) ? 0 : static_cast<int>(GetLastError());
}

}  // namespace dravex::folder_calls
