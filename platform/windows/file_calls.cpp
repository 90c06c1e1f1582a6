#include <windows.h>

#include <cwchar>
#include <iterator>
#include <string>

#include "platform/file_calls.h"
#include "platform/interrupt_policy.h"
#include "platform/windows/wide.h"
#include "platform/windows/write_all.h"

namespace dravex::file_calls {
namespace {

HANDLE Native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// One call moves at most this much, well inside a DWORD.
constexpr std::size_t kMaxTransfer = 0x40000000;

DWORD Clamped(std::size_t count) {
  return count > kMaxTransfer ? static_cast<DWORD>(kMaxTransfer) : static_cast<DWORD>(count);
}

// A name that is not UTF-8 names no file the system has.
constexpr int kNoSuchName = ERROR_NO_UNICODE_TRANSLATION;

// The save's temporary as the console's control handler sees it: that runs
// on a thread of its own, so both are changed and read only under the lock.
// Long enough for a long-path-aware process's names.
SRWLOCK temporary_lock = SRWLOCK_INIT;
wchar_t temporary_path[32768];
bool temporary_noted = false;

// How an interrupt ends the process (SetInterruptEnd); set before any
// interrupt can matter, as the command starts.
volatile LONG normal_end = 0;

BOOL WINAPI OnConsoleControl(DWORD event) {
  const ControlAnswer answer = AnswerConsoleControl(
      event, InterlockedCompareExchange(&normal_end, 0, 0) != 0 ? InterruptEnd::kNormal
                                                                : InterruptEnd::kInterrupted);
  if (!answer.ends_run) return FALSE;
  // Held to the end: no temporary is made or noted after this.
  AcquireSRWLockExclusive(&temporary_lock);
  // Shared for removal: gone once the process's handle closes with it.
  if (temporary_noted) DeleteFileW(temporary_path);
  // Not ExitProcess: its destructors and the run-time's exit would race the
  // main thread, which goes on with the save meanwhile.
  TerminateProcess(GetCurrentProcess(), answer.exit_status);
  return TRUE;
}

}  // namespace

void CatchInterrupts() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

void SetInterruptEnd(InterruptEnd end) {
  InterlockedExchange(&normal_end, end == InterruptEnd::kNormal ? 1 : 0);
}

Handle OpenForReading(const std::string& path, std::uint64_t* size, bool share_all) {
  // Shared with readers only: a file that another program holds open for
  // writing cannot be opened. With share_all, a paint program may write,
  // replace or delete the file while it is read. A folder cannot be opened
  // this way at all.
  const std::optional<std::wstring> name = Wide(path);
  if (!name) return kNoHandle;
  const DWORD sharing =
      FILE_SHARE_READ | (share_all ? FILE_SHARE_WRITE | FILE_SHARE_DELETE : DWORD{0});
  const HANDLE file = CreateFileW(name->c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kNoHandle;
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file, &length) || length.QuadPart < 0 || GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return kNoHandle;
  }
  *size = static_cast<std::uint64_t>(length.QuadPart);
  return reinterpret_cast<Handle>(file);
}

std::int64_t ReadSome(Handle file, void* buffer, std::size_t count) {
  DWORD got = 0;
  if (!ReadFile(Native(file), buffer, Clamped(count), &got, nullptr)) return -1;
  return got;
}

bool Seek(Handle file, std::uint64_t position) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(position);
  return SetFilePointerEx(Native(file), to, nullptr, FILE_BEGIN) != 0;
}

bool IsInTheWay(const std::string& path) {
  const std::optional<std::wstring> name = Wide(path);
  if (!name) return false;
  const DWORD attributes = GetFileAttributesW(name->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

int CreateTemporary(const std::string& path, Handle* file) {
  const std::optional<std::wstring> name = Wide(path);
  if (!name) return kNoSuchName;
  if (name->size() >= std::size(temporary_path)) return ERROR_FILENAME_EXCED_RANGE;
  // The file and its note come into being together for the handler.
  AcquireSRWLockExclusive(&temporary_lock);
  // Shared with no one while it is written, but for removal: the control
  // handler removes it while the main thread still holds it.
  const HANDLE created = CreateFileW(name->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                                     nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  const int error = created == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0;
  if (error == 0) {
    std::wmemcpy(temporary_path, name->c_str(), name->size() + 1);
    temporary_noted = true;
    *file = reinterpret_cast<Handle>(created);
  }
  ReleaseSRWLockExclusive(&temporary_lock);
  return error;
}

// A handler that comes between the rename or removal and this finds no file
// of that name: only this process makes names with its own number.
void ForgetTemporary() {
  AcquireSRWLockExclusive(&temporary_lock);
  temporary_noted = false;
  ReleaseSRWLockExclusive(&temporary_lock);
}

bool IsNameTaken(int error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

int WriteAll(Handle file, const WritePiece* pieces, std::size_t count) {
  return dravex_write_all(file, pieces, count);
}

int Close(Handle file) { return CloseHandle(Native(file)) ? 0 : static_cast<int>(GetLastError()); }

int KeepAttributes(Handle file, const std::string& target) {
  const std::optional<std::wstring> name = Wide(target);
  if (!name) return 0;
  const DWORD attributes = GetFileAttributesW(name->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0
                                                                          : static_cast<int>(error);
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return 0;
  const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (kept == 0) return 0;
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(Native(file), FileBasicInfo, &info, sizeof info)) {
    return static_cast<int>(GetLastError());
  }
  // Added to what the new file has: its archive bit stays, its bytes being
  // new to a backup. Times of 0 are left as they are.
  info.FileAttributes |= kept;
  info.CreationTime.QuadPart = 0;
  info.LastAccessTime.QuadPart = 0;
  info.LastWriteTime.QuadPart = 0;
  info.ChangeTime.QuadPart = 0;
  return SetFileInformationByHandle(Native(file), FileBasicInfo, &info, sizeof info)
             ? 0
             : static_cast<int>(GetLastError());
}

int RenameOver(const std::string& from, const std::string& to) {
  // A read-only target or one that another program holds open stays as it is.
  const std::optional<std::wstring> from_name = Wide(from), to_name = Wide(to);
  if (!from_name || !to_name) return kNoSuchName;
  return MoveFileExW(from_name->c_str(), to_name->c_str(), MOVEFILE_REPLACE_EXISTING)
             ? 0
             : static_cast<int>(GetLastError());
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails on a name that is taken.
  const std::optional<std::wstring> from_name = Wide(from), to_name = Wide(to);
  if (!from_name || !to_name) return kNoSuchName;
  return MoveFileExW(from_name->c_str(), to_name->c_str(), 0) ? 0
                                                              : static_cast<int>(GetLastError());
}

int Remove(const std::string& path) {
  const std::optional<std::wstring> name = Wide(path);
  if (!name) return kNoSuchName;
  return DeleteFileW(name->c_str()) ? 0 : static_cast<int>(GetLastError());
}

// What a program that holds the file open for a moment causes: opened
// without sharing deletion, a file cannot be replaced or removed (sharing
// violation, or access denied from MoveFileEx), and a removed file that is
// still open keeps its name taken (access denied). A read-only file or a
// folder in the way answers access denied too, but those are refused by
// IsInTheWay before any call.
bool IsTransient(int error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

void Pause(std::chrono::milliseconds pause) { Sleep(static_cast<DWORD>(pause.count())); }

std::uint32_t ProcessTag() { return GetCurrentProcessId(); }

}  // namespace dravex::file_calls
