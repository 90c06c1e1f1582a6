#include <windows.h>

#include <string>

#include "platform/errors.h"
#include "platform/system.h"

// The linker's symbol at the executable's image base.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace dravex {

void PrepareProcess() {
  // A console tool: no message boxes for a drive without a disk.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::string SystemErrorDescription(int code) {
  char buffer[512];
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
  return std::string(buffer, length);
}

std::string ModuleFileName() {
  char buffer[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  const std::string path(buffer, length);
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::uintptr_t CodeOffset(std::uintptr_t address) {
  return address - reinterpret_cast<std::uintptr_t>(&__ImageBase);
}

// The backslash is the system's own separator.
std::string NativePath(const std::string& path) { return path; }

std::string JoinPath(const std::string& folder, const std::string& relative) {
  return folder + "\\" + relative;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int CreateFolder(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return 0;
  const DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS ? 0 : static_cast<int>(error);
}

void SetCurrentFolder(const std::string& path, int why_missing) {
  // An empty name would leave the current directory where it is; it names no
  // skin folder.
  if (path.empty()) RaiseError(MakeOSError(why_missing != 0 ? why_missing : ERROR_PATH_NOT_FOUND));
  if (!SetCurrentDirectoryA(path.c_str())) {
    RaiseError(MakeOSError(why_missing != 0 ? why_missing : static_cast<int>(GetLastError())));
  }
}

// The library's numbers are the system's own error codes.
EInOutError MakeSystemInOutError(int code) { return MakeInOutError(code); }

}  // namespace dravex
