// The file watch over ReadDirectoryChangesW on the file's folder. Windows
// says that a name changed, never that its writer has closed it: after a
// change the file is probed, opened for reading without sharing write
// access, which fails with a sharing violation while any writer still has it
// open. The probe shares read and delete, so that a save renaming over the
// file or deleting it is never in its way, and closes at once.
#include "platform/file_watch.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/system.h"
#include "platform/windows/names.h"
#include "platform/windows/wide.h"

namespace dravex {
namespace {

using std::chrono::milliseconds;

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                           FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                           FILE_NOTIFY_CHANGE_CREATION;
// How often a held file is probed again, and a gone folder looked for.
constexpr milliseconds kHeldProbe{50};
constexpr milliseconds kFolderLook{1000};

}  // namespace

struct FileWatch::System {
  std::wstring path, folder, name;
  // The file's long and short names (none until it is there), either of
  // which a change may be told under: the one it was opened by.
  std::optional<std::wstring> long_path, long_name, short_name;
  std::string folder_shown;
  std::string why_not;
  HANDLE directory = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;
  OVERLAPPED overlapped{};
  // DWORD-aligned, as the call wants it; within the 64 KiB a network folder
  // takes.
  alignas(DWORD) char buffer[64 * 1024];
  bool pending = false;  // a change of the name not yet followed by a free probe
  bool lost = false;     // More() found the folder gone: the next Wait() says so

  bool Open() {
    directory = CreateFileW(
        folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    return directory != INVALID_HANDLE_VALUE;
  }

  void Close() {
    if (directory == INVALID_HANDLE_VALUE) return;
    CancelIo(directory);
    CloseHandle(directory);
    directory = INVALID_HANDLE_VALUE;
  }

  // The file's long and short names as they are now: a save that moves a
  // new file onto the name may give it another short name. The long path,
  // once known, stays: a short name that the save took away names nothing.
  void Resolve() {
    if (std::optional<std::wstring> now = LongPath(path)) long_path = std::move(now);
    if (!long_path) return;
    long_name = LastName(*long_path);
    const std::optional<std::wstring> short_path = ShortPath(*long_path);
    short_name = short_path ? std::optional(LastName(*short_path)) : std::nullopt;
  }

  bool IsTheFile(std::wstring_view changed) const {
    return SameName(changed, name) || (long_name && SameName(changed, *long_name)) ||
           (short_name && SameName(changed, *short_name));
  }

  // Asks for the next changes; 0, or the system's error.
  DWORD Ask() {
    ResetEvent(event);
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event;
    if (ReadDirectoryChangesW(directory, buffer, sizeof buffer, FALSE, kChanges, nullptr,
                              &overlapped, nullptr)) {
      return 0;
    }
    return GetLastError();
  }

  // Whether the changes in the buffer touch the file's name.
  bool Touches(DWORD bytes) const {
    for (DWORD at = 0; at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
      FILE_NOTIFY_INFORMATION record;
      std::memcpy(&record, buffer + at, sizeof record);
      const DWORD name_at = at + offsetof(FILE_NOTIFY_INFORMATION, FileName);
      if (name_at + record.FileNameLength > bytes) break;
      const auto* changed = reinterpret_cast<const wchar_t*>(buffer + name_at);
      if (IsTheFile(std::wstring_view(changed, record.FileNameLength / sizeof(wchar_t)))) {
        return true;
      }
      if (record.NextEntryOffset == 0) break;
      at += record.NextEntryOffset;
    }
    return false;
  }

  // Takes the answer of the read that came back and asks for the next one;
  // false when the folder is lost (deleted, renamed away).
  bool TakeAnswer() {
    DWORD bytes = 0;
    if (!GetOverlappedResult(directory, &overlapped, &bytes, FALSE)) {
      if (GetLastError() != ERROR_NOTIFY_ENUM_DIR) {
        Close();
        return false;
      }
      pending = true;  // too many changes to list: look again
    } else if (bytes == 0 || Touches(bytes)) {
      pending = true;
    }
    // The changes from now on are gathered while this batch is handled.
    if (Ask() != 0) {
      Close();
      return false;
    }
    return true;
  }

  // Takes the changes already told of: whether one touches the file's name
  // (or there were too many to list); none when the folder's watch is lost.
  std::optional<bool> TakeTold() {
    bool touched = false;
    while (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) {
      DWORD bytes = 0;
      if (GetOverlappedResult(directory, &overlapped, &bytes, FALSE)) {
        touched = touched || bytes == 0 || Touches(bytes);
      } else if (GetLastError() == ERROR_NOTIFY_ENUM_DIR) {
        touched = true;
      } else {
        return std::nullopt;
      }
      if (Ask() != 0) return std::nullopt;
    }
    return touched;
  }

  // A writer still holds the file: the probe meets a sharing violation.
  bool Held() const {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
  }
};

FileWatch::FileWatch(const std::string& path) : system_(std::make_unique<System>()) {
  System& s = *system_;
  const std::optional<std::wstring> wide = Wide(path);
  if (!wide) {
    s.why_not = "the path is not UTF-8";
    return;
  }
  s.path = *wide;
  s.folder = Wide(ContainingFolder(path)).value_or(L".");
  s.name = Wide(FinalName(path)).value_or(L"");
  s.Resolve();
  s.folder_shown = Narrow(s.folder).value_or(path);
  wchar_t root[MAX_PATH + 1];
  if (GetVolumePathNameW(s.path.c_str(), root, MAX_PATH + 1) &&
      GetDriveTypeW(root) == DRIVE_REMOTE) {
    s.why_not = s.folder_shown + " is on a network drive";
    return;
  }
  s.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (s.event == nullptr) {
    s.why_not = "CreateEvent failed, error " + std::to_string(GetLastError());
    return;
  }
  // A folder missing at the start is looked for until it comes.
  if (!s.Open()) return;
  if (const DWORD error = s.Ask()) {
    s.why_not = "ReadDirectoryChangesW failed, error " + std::to_string(error);
    s.Close();
  }
}

FileWatch::~FileWatch() {
  system_->Close();
  if (system_->event != nullptr) CloseHandle(system_->event);
}

const std::string& FileWatch::WhyNot() const { return system_->why_not; }

FileNews FileWatch::Wait(std::optional<milliseconds> limit) {
  System& s = *system_;
  FileNews news;
  // The file was looked at since the last wait: replaced, perhaps.
  s.Resolve();
  if (!s.why_not.empty()) {
    Sleep(static_cast<DWORD>(limit ? limit->count() : 250));
    return news;
  }
  if (s.lost) {
    s.lost = false;
    news.folder_gone = s.folder_shown;
    news.look = true;
    return news;
  }
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    // The wait's own limit, and the held file's or the gone folder's next look.
    DWORD timeout = INFINITE;
    if (limit) {
      const ULONGLONG spent = GetTickCount64() - start;
      const auto wanted = static_cast<ULONGLONG>(limit->count());
      timeout = static_cast<DWORD>(spent >= wanted ? 0 : wanted - spent);
    }
    const bool gone = s.directory == INVALID_HANDLE_VALUE;
    if (s.pending) timeout = std::min<DWORD>(timeout, kHeldProbe.count());
    if (gone) timeout = std::min<DWORD>(timeout, kFolderLook.count());

    bool heard = false;
    if (gone) {
      Sleep(timeout);
      if (s.Open()) {
        if (s.Ask() != 0) {
          s.Close();
        } else {
          news.folder_back = true;
          news.look = true;
          return news;
        }
      }
    } else if (WaitForSingleObject(s.event, timeout) == WAIT_OBJECT_0) {
      heard = true;
      if (!s.TakeAnswer()) {
        // The folder went away: waited for at its path.
        news.folder_gone = s.folder_shown;
        news.look = true;
        s.pending = false;
        return news;
      }
    }

    if (s.pending) {
      // A free probe ends the save once the changes told of meanwhile are
      // taken too: the writer's last writes, told of after the last batch
      // was read, would else ask for a second look at the same file. Among
      // them may be the start of the next save, which the probe again
      // tells apart.
      for (;;) {
        if (s.Held()) {
          news.held = true;
          return news;
        }
        const std::optional<bool> told = s.TakeTold();
        if (!told) {
          s.Close();
          s.pending = false;
          news.folder_gone = s.folder_shown;
          news.look = true;
          return news;
        }
        if (!*told) break;
      }
      s.pending = false;
      news.look = true;
      return news;
    }
    if (!heard && limit && GetTickCount64() - start >= static_cast<ULONGLONG>(limit->count())) {
      return news;
    }
  }
}

bool FileWatch::More() {
  System& s = *system_;
  if (!s.why_not.empty() || s.directory == INVALID_HANDLE_VALUE) return s.lost;
  if (WaitForSingleObject(s.event, 0) == WAIT_OBJECT_0 && !s.TakeAnswer()) {
    s.pending = false;
    s.lost = true;
  }
  // A pending change is probed, and looked at, by the next Wait().
  return s.pending || s.lost;
}

}  // namespace dravex
