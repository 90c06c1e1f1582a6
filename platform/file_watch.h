// Hears from the system what happens to one file, so that a watch knows
// when a save of it is over instead of guessing from time: on Linux inotify
// on the file's folder (platform/linux/), on Windows ReadDirectoryChangesW
// and a probe for a writer that still holds the file (platform/windows/).
//
// Only the file's own name counts: events on every other name of the folder
// (a cut's pieces among them) are read and dropped. A file named through a
// symbolic link is heard of on Linux at the link and at the file it resolves
// to (for a link to nothing yet, where it points); on Windows at the link's
// own name alone, so that a save made through another name of its target
// goes unheard.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace dravex {

// What one wait heard, every event of the system's answer taken together.
struct FileNews {
  // Look at the file now: a save of it is over (its writer closed it, a
  // file was moved onto its name, no writer holds it any longer), it is
  // gone, or the system lost count of its events.
  bool look = false;
  // Its times or rights changed and no save is under way: look when what
  // LookAt() sees of it is not what it was.
  bool touched = false;
  // Windows: a writer still holds the file open; the wait asks again
  // every 50 ms.
  bool held = false;
  // The folder of the file, as the watch names it, went away (it is heard
  // of again once it is back, with `look`), or came back.
  std::optional<std::string> folder_gone;
  bool folder_back = false;
};

class FileWatch {
 public:
  // `path` absolute. When the system's notifications cannot serve (the
  // calls fail, the folder lies on a network or user-space file system
  // whose changes by other machines go unreported), WhyNot() says why and
  // Wait() only waits.
  explicit FileWatch(const std::string& path);
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Empty while notifications serve; else the reason, for the watch's
  // start line.
  const std::string& WhyNot() const;

  // Blocks in the system until something happens to the file, or `limit`
  // has passed (none: as long as it takes).
  FileNews Wait(std::optional<std::chrono::milliseconds> limit);

  // Whether news of the file has come since the last Wait(), without
  // waiting: a look begun before it may have seen a save half-done, and
  // gives way to it. The news is kept, and the next Wait() returns it with
  // a look owed.
  bool More();

  struct System;  // each system's own state

 private:
  std::unique_ptr<System> system_;
};

}  // namespace dravex
