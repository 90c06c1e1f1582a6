// The file watch over inotify: one watch on each folder that holds a name of
// the file (its own, and the target's when it is a symbolic link). A folder
// that is gone is waited for at its nearest ancestor that is there, and
// watched again the moment the missing part comes back. What each read's
// events say, and the walk to an ancestor, are decided in inotify_news.h,
// apart from the calls. Events the system lost make the watches again: the
// folder's own going may have been among them.
#include "platform/file_watch.h"

#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/inotify_news.h"
#include "platform/system.h"

namespace dravex {
namespace {

using std::chrono::milliseconds;

// Everything that can happen to a name in a folder, and to the folder.
constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                  IN_DELETE | IN_ATTRIB | IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF;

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
  using Spot = inotify::Spot;

  std::string path;
  int fd = -1;
  std::string why_not;
  std::vector<Spot> spots;
  inotify::NewsRule rule;  // what the events read and not yet handed out say
  // A folder kept coming back while its ancestor's watch was made
  // (inotify::Watched::kOwed): the next wait makes the watches again before
  // it waits.
  bool rebuild_owed = false;

  static Spot SpotOf(const std::string& name) {
    Spot spot;
    spot.folder = ContainingFolder(name);
    spot.name = FinalName(name);
    return spot;
  }

  // The system's calls, for inotify::WatchSpot.
  inotify::WatchCalls Calls() {
    inotify::WatchCalls calls;
    calls.add = [this](const std::string& folder) {
      return inotify_add_watch(fd, folder.c_str(), kEvents | IN_ONLYDIR);
    };
    calls.remove = [this](int wd) { (void)inotify_rm_watch(fd, wd); };
    calls.exists = [](const std::string& name) {
      struct stat info {};
      return lstat(name.c_str(), &info) == 0;
    };
    return calls;
  }

  // (Re)builds every watch from the path as it now resolves; false when
  // WhyNot() has become why not.
  bool Build() {
    for (const Spot& spot : spots) {
      if (spot.wd >= 0) (void)inotify_rm_watch(fd, spot.wd);
    }
    spots.clear();
    spots.push_back(SpotOf(path));
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      const std::string target = LinkTarget(path);
      if (!target.empty() && target != path) spots.push_back(SpotOf(target));
    }
    const inotify::WatchCalls calls = Calls();
    rebuild_owed = false;
    for (Spot& spot : spots) {
      switch (inotify::WatchSpot(spot, spots, calls)) {
        case inotify::Watched::kWatched: break;
        case inotify::Watched::kOwed: rebuild_owed = true; break;
        case inotify::Watched::kFailed:
          // The polls take over.
          why_not = std::string("inotify_add_watch: ") + std::strerror(errno);
          return false;
      }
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
    if (length <= 0) return;
    const auto size = static_cast<std::size_t>(length);
    // The kernel pads each record's name so that the next record is aligned.
    for (std::size_t at = 0; size - at >= sizeof(inotify_event);) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (size - at - sizeof(inotify_event) < event->len) break;
      // The name is NUL-padded to its record's length.
      std::string name = event->len > 0 ? std::string(event->name) : "";
      if (const std::string linked = LinkedAs(event->wd, event->mask, name); !linked.empty()) {
        name = linked;
      }
      rule.Take(spots, {event->wd, event->mask, name});
      at += sizeof(inotify_event) + event->len;
    }
  }

  // A file opened without a name (O_TMPFILE) is told of by the name the
  // kernel gives it, "#" and its inode number, even once it has been linked
  // to a name (linkat, as Qt's QSaveFile makes a new file): its writer's
  // close, the only event of that save after its name came, is told of so.
  // The name of the event's folder that holds that inode now, of a close
  // of such a file; "" for every other event.
  std::string LinkedAs(int wd, std::uint32_t mask, const std::string& name) const {
    if ((mask & IN_CLOSE_WRITE) == 0 || name.size() < 2 || name[0] != '#' ||
        name.find_first_not_of("0123456789", 1) != std::string::npos) {
      return "";
    }
    errno = 0;
    const unsigned long long inode = std::strtoull(name.c_str() + 1, nullptr, 10);
    if (errno != 0) return "";
    for (const Spot& spot : spots) {
      struct stat info {};
      if (spot.wd == wd && spot.present &&
          lstat(JoinPath(spot.folder, spot.name).c_str(), &info) == 0 && info.st_ino == inode) {
        return spot.name;
      }
    }
    return "";
  }

  // Whether news waits to be handed out without a read.
  bool Pending() const { return rule.Heard() || rebuild_owed; }

  // What was read, for the watch.
  FileNews Finish() {
    inotify::NewsRule::Outcome outcome = rule.Finish();
    FileNews& news = outcome.news;
    if (outcome.rebuild || rebuild_owed) {
      const std::vector<std::string> before = Gone();
      Build();
      const std::vector<std::string> after = Gone();
      if (after.size() > before.size()) news.folder_gone = after.front();
      if (after.size() < before.size()) news.folder_back = true;
      news.look = true;
    }
    return news;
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
  if (!s.Build()) return;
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
  if (!s.Pending()) {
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
  if (s.rule.Heard()) s.rule.Owe();
  return s.rule.Heard();
}

}  // namespace dravex
