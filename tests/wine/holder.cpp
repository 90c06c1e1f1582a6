// A small Windows program for the tests under Wine that behaves like the
// programs that look at every new file of a folder (Explorer's thumbnails,
// the search indexer, a virus scanner): it opens a file for reading, sharing
// it with readers only, so that while it holds the file nobody can replace,
// rename or remove it.
//
//   holder READY STOP watch MS FOLDER...
//       holds every file that appears or changes in the folders for MS
//       milliseconds, one after another in the order of their changes; a
//       file that its writer still has to itself is opened the moment the
//       writer lets go
//   holder READY STOP hold FILE [MS]
//       holds FILE until it is told to stop; with MS, only until a new file
//       appears beside it (a writer's temporary: the writer has come to the
//       held file) and MS milliseconds more
//
// It makes the file READY once it is watching or holding, and stops when the
// file STOP appears; at the end it says on standard output how many files it
// held. Exit code 0, or 2 for a wrong command line, 3 when FILE cannot be
// held.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeFile(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

HANDLE OpenAsAScannerDoes(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// What tells a changed file from the one seen before.
struct Stamp {
  FILETIME created, written;
  DWORD size;
  bool operator==(const Stamp& other) const {
    return CompareFileTime(&created, &other.created) == 0 &&
           CompareFileTime(&written, &other.written) == 0 && size == other.size;
  }
};

std::map<std::string, Stamp> Files(const std::vector<std::string>& folders) {
  std::map<std::string, Stamp> files;
  for (const std::string& folder : folders) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      files[folder + "\\" + found.cFileName] =
          Stamp{found.ftCreationTime, found.ftLastWriteTime, found.nFileSizeLow};
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  return files;
}

// Opens the file as soon as its writer lets go of it, asking without a pause
// as a scanner hooked into the system would be there at once; invalid when
// it is gone first, or after a second of trying.
HANDLE OpenWhenFree(const std::string& path) {
  const ULONGLONG give_up = GetTickCount64() + 1000;
  do {
    const HANDLE file = OpenAsAScannerDoes(path);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) break;
  } while (GetTickCount64() < give_up);
  return INVALID_HANDLE_VALUE;
}

// Every file that is new or changed since the last look, in the order of
// their changes, as a scanner hears of them.
void NoteChanges(const std::vector<std::string>& folders, std::map<std::string, Stamp>& seen,
                 std::deque<std::string>& queue) {
  std::vector<std::pair<ULONGLONG, std::string>> changed;
  for (const auto& [path, stamp] : Files(folders)) {
    const auto before = seen.find(path);
    if (before != seen.end() && before->second == stamp) continue;
    seen[path] = stamp;
    changed.emplace_back(
        (ULONGLONG{stamp.written.dwHighDateTime} << 32) | stamp.written.dwLowDateTime, path);
  }
  std::sort(changed.begin(), changed.end());
  for (auto& change : changed) queue.push_back(std::move(change.second));
}

int Watch(const std::string& ready, const std::string& stop, DWORD hold_ms,
          const std::vector<std::string>& folders) {
  std::map<std::string, Stamp> seen = Files(folders);
  std::deque<std::string> queue;
  if (!MakeFile(ready)) return 2;
  unsigned held = 0, temporaries = 0;
  HANDLE looking = INVALID_HANDLE_VALUE;  // the file being looked at
  ULONGLONG done_at = 0;
  while (!Exists(stop)) {
    NoteChanges(folders, seen, queue);
    if (looking != INVALID_HANDLE_VALUE && GetTickCount64() < done_at) {
      Sleep(1);
      continue;
    }
    // The next look begins before the last one ends, as a scanner's looks
    // overlap: a writer that overtakes the scanner meets a held file.
    HANDLE next = INVALID_HANDLE_VALUE;
    while (next == INVALID_HANDLE_VALUE && !queue.empty()) {
      const std::string path = queue.front();
      queue.pop_front();
      next = OpenWhenFree(path);
      if (next == INVALID_HANDLE_VALUE) continue;
      ++held;
      if (path.size() < 4 || path.compare(path.size() - 4, 4, ".bmp") != 0) ++temporaries;
    }
    if (looking != INVALID_HANDLE_VALUE) CloseHandle(looking);
    looking = next;
    done_at = GetTickCount64() + hold_ms;
    if (looking == INVALID_HANDLE_VALUE) Sleep(1);
  }
  if (looking != INVALID_HANDLE_VALUE) CloseHandle(looking);
  std::printf("held %u files, %u of them temporaries\n", held, temporaries);
  return 0;
}

int Hold(const std::string& ready, const std::string& stop, const std::string& path,
         const char* after_ms) {
  const std::size_t separator = path.find_last_of('\\');
  const std::vector<std::string> folder{separator == std::string::npos ? "."
                                                                       : path.substr(0, separator)};
  const std::map<std::string, Stamp> before = Files(folder);
  const HANDLE file = OpenAsAScannerDoes(path);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("cannot hold %s (error %lu)\n", path.c_str(), GetLastError());
    return 3;
  }
  if (!MakeFile(ready)) return 2;
  bool holding = true;
  while (!Exists(stop)) {
    if (holding && after_ms != nullptr) {
      // A new file beside it is the writer's temporary: the writer has come
      // to the held file, and finds it free a moment later.
      for (const auto& [name, stamp] : Files(folder)) {
        if (before.count(name) != 0) continue;
        Sleep(static_cast<DWORD>(std::strtoul(after_ms, nullptr, 10)));
        CloseHandle(file);
        holding = false;
        break;
      }
    }
    Sleep(1);
  }
  if (holding) CloseHandle(file);
  std::printf("held 1 file\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 5 && args[2] == "watch") {
    return Watch(args[0], args[1], static_cast<DWORD>(std::strtoul(args[3].c_str(), nullptr, 10)),
                 std::vector<std::string>(args.begin() + 4, args.end()));
  }
  if ((args.size() == 4 || args.size() == 5) && args[2] == "hold") {
    return Hold(args[0], args[1], args[3], args.size() == 5 ? args[4].c_str() : nullptr);
  }
  std::fprintf(stderr,
               "usage: holder READY STOP watch MS FOLDER... | "
               "holder READY STOP hold FILE [MS]\n");
  return 2;
}
