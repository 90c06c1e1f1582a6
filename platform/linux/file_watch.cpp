// The file watch over inotify: one watch on each folder that holds a name of
// the file (its own, and the target's when it is a symbolic link). A folder
// that is gone is waited for at its nearest ancestor that is there, and
// watched again the moment the missing part comes back.
#include "platform/file_watch.h"

#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system.h"

namespace dravex {
namespace {

using std::chrono::milliseconds;

// Everything that can happen to a name in a folder, and to the folder.
constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                  IN_DELETE | IN_ATTRIB | IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kFolderLeft = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

// File systems whose changes made by other machines inotify never hears of.
constexpr unsigned long kNfs = 0x6969, kSmb = 0x517B, kCifs = 0xFF534D42, kSmb2 = 0xFE534D42,
                        kFuse = 0x65735546;

// What a symbolic link at `path` points to, made absolute; "" when it is no
// link.
std::string LinkTarget(const std::string& path) {
  char real[PATH_MAX];
  if (realpath(path.c_str(), real) != nullptr) return real;
  // A link to nothing yet: where its target will be.
  char target[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
  if (length <= 0) return "";
  const std::string to(target, static_cast<std::size_t>(length));
  return to[0] == '/' ? to : ContainingFolder(path) + "/" + to;
}

bool Unreported(const std::string& folder) {
  struct statfs info {};
  if (statfs(folder.c_str(), &info) != 0) return false;
  const auto type = static_cast<unsigned long>(info.f_type);
  return type == kNfs || type == kSmb || type == kCifs || type == kSmb2 || type == kFuse;
}

}  // namespace

struct FileWatch::System {
  // One name of the file: the folder that holds it and the name in it. The
  // watch is on the folder, or while the folder is gone on its nearest
  // ancestor, `next` the name there on the way back to it.
  struct Spot {
    std::string folder, name;
    int wd = -1;
    bool present = false;
    std::string next;
  };

  std::string path;
  int fd = -1;
  std::string why_not;
  std::vector<Spot> spots;
  bool writing = false;  // a write seen since the last close
  // Read and not yet handed out by Wait():
  FileNews heard;
  bool heard_any = false;   // an event that concerns the file
  bool rebuild = false;     // the watches must be made again
  bool overflowed = false;  // events were lost
  bool owed = false;        // a look that More() cut short

  // Watches the folder of each spot, or the nearest ancestor there is.
  bool Add(Spot& spot) {
    std::string folder = spot.folder, next;
    for (;;) {
      const int wd = inotify_add_watch(fd, folder.c_str(), kEvents | IN_ONLYDIR);
      if (wd >= 0) {
        spot.wd = wd;
        spot.present = next.empty();
        spot.next = next;
        return true;
      }
      if (errno == ENOSPC || errno == ENOMEM) {
        why_not = std::string("inotify_add_watch: ") + std::strerror(errno);
        return false;
      }
      if (folder == "/") return false;
      next = FinalName(folder);
      folder = ContainingFolder(folder);
    }
  }

  // (Re)builds every watch from the path as it now resolves.
  bool Build() {
    for (const Spot& spot : spots) {
      if (spot.wd >= 0) (void)inotify_rm_watch(fd, spot.wd);
    }
    spots.clear();
    spots.push_back({ContainingFolder(path), FinalName(path), -1, false, ""});
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      const std::string target = LinkTarget(path);
      if (!target.empty() && target != path) {
        spots.push_back({ContainingFolder(target), FinalName(target), -1, false, ""});
      }
    }
    for (Spot& spot : spots) {
      if (!Add(spot)) return false;
    }
    return true;
  }

  // The folders of the spots that are gone.
  std::vector<std::string> Gone() const {
    std::vector<std::string> gone;
    for (const Spot& spot : spots) {
      if (!spot.present) gone.push_back(spot.folder);
    }
    return gone;
  }

  // One read of what the system has queued: its events are all taken
  // before any is acted on. One read only, so that a folder busy with other
  // files cannot keep the watch reading.
  void ReadOnce() {
    alignas(inotify_event) char buffer[64 * 1024];
    const ssize_t length = read(fd, buffer, sizeof buffer);
    // The kernel pads each record's name so that the next record is aligned.
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      const ssize_t size = static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (at + size > length) break;
      if (Take(*event, heard)) rebuild = true;
      at += size;
    }
  }

  // What was read, for the watch.
  FileNews Finish() {
    FileNews news = heard;
    if (owed) news.look = true;
    // A file written anew under the name since (created, or written to, and
    // not yet closed) is no save to look at before its writer closes it:
    // that it replaced a file deleted or moved away needs no word either.
    if (writing && !overflowed && !rebuild) {
      news.look = false;
      news.touched = false;
    }
    if (rebuild) {
      const std::vector<std::string> before = Gone();
      Build();
      const std::vector<std::string> after = Gone();
      if (after.size() > before.size()) news.folder_gone = after.front();
      if (after.size() < before.size()) news.folder_back = true;
      // Whatever happened while the watches were made again is looked at.
      news.look = true;
      writing = false;
    }
    heard = {};
    heard_any = rebuild = overflowed = owed = false;
    return news;
  }

  // One event's part in the news; true when the watches must be made again.
  bool Take(const inotify_event& event, FileNews& news) {
    if (event.mask & IN_Q_OVERFLOW) {
      news.look = true;
      overflowed = heard_any = true;
      return false;
    }
    const std::string name = event.len > 0 ? std::string(event.name) : "";  // NUL-padded
    bool again = false;
    for (std::size_t i = 0; i < spots.size(); ++i) {
      const Spot& spot = spots[i];
      if (spot.wd != event.wd) continue;
      if (event.mask & kFolderLeft) {
        again = heard_any = true;
        continue;
      }
      if (!spot.present) {
        // The way back to the folder grew by one step.
        if (name == spot.next && (event.mask & (IN_CREATE | IN_MOVED_TO))) {
          again = heard_any = true;
        }
        continue;
      }
      if (name != spot.name) continue;
      heard_any = true;
      // The link itself changed: what it points to may be another file.
      if (i == 0 && spots.size() > 1 &&
          (event.mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM))) {
        again = true;
      }
      if (event.mask & (IN_CREATE | IN_MODIFY)) writing = true;
      if (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) {
        writing = false;
        news.look = true;
      }
      // A touch or a change of rights, unless a save is under way.
      if ((event.mask & IN_ATTRIB) && !writing) news.touched = true;
    }
    return again;
  }
};

FileWatch::FileWatch(const std::string& path) : system_(std::make_unique<System>()) {
  System& s = *system_;
  s.path = path;
  s.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (s.fd < 0) {
    s.why_not = std::string("inotify_init1: ") + std::strerror(errno);
    return;
  }
  if (!s.Build()) {
    if (s.why_not.empty()) s.why_not = "inotify_add_watch: " + std::string(std::strerror(errno));
    return;
  }
  for (const System::Spot& spot : s.spots) {
    if (spot.present && Unreported(spot.folder)) {
      s.why_not = spot.folder + " is on a network or user-space file system";
      return;
    }
  }
}

FileWatch::~FileWatch() {
  if (system_->fd >= 0) close(system_->fd);
}

const std::string& FileWatch::WhyNot() const { return system_->why_not; }

FileNews FileWatch::Wait(std::optional<milliseconds> limit) {
  System& s = *system_;
  if (!s.why_not.empty()) {
    SleepFor(limit ? static_cast<int>(limit->count()) : 250);
    return {};
  }
  if (!s.heard_any) {
    pollfd ready{s.fd, POLLIN, 0};
    if (poll(&ready, 1, limit ? static_cast<int>(limit->count()) : -1) <= 0) return {};
    s.ReadOnce();
  }
  return s.Finish();
}

bool FileWatch::More() {
  System& s = *system_;
  if (!s.why_not.empty()) return false;
  pollfd ready{s.fd, POLLIN, 0};
  if (poll(&ready, 1, 0) > 0) s.ReadOnce();
  // The look this news cuts short is owed: the next wait returns it.
  if (s.heard_any) s.owed = true;
  return s.heard_any;
}

}  // namespace dravex
