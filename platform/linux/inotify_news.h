// The rules of the inotify file watch (platform/linux/file_watch.cpp), apart
// from the system calls: how the events of one read become what a wait heard
// (NewsRule, FileNews), and where a name whose folder is gone is watched
// (WatchSpot). The watch feeds them what inotify queued and its own calls;
// the tests feed them recorded events and made-up folders, so that what
// shows only in a race (a file opened again after a close in the same read,
// a look cut short, a folder back between two calls) is tested without one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_watch.h"

namespace dravex::inotify {

// One event as read: the watch it came from, its mask (IN_*) and the name
// in the watched folder ("" for the folder itself).
struct Event {
  int wd = -1;
  std::uint32_t mask = 0;
  std::string name;
};

// One name of the file: the folder that holds it and the name in it. The
// watch is on the folder, or while the folder is gone on its nearest
// ancestor (`watched`), `next` the name there on the way back to it.
struct Spot {
  std::string folder, name;
  int wd = -1;
  bool present = false;
  std::string next;
  std::string watched;
};

// The system calls a spot is watched through: the watch's own, or a test's.
struct WatchCalls {
  // inotify_add_watch on a folder: its watch descriptor, or -1 with errno.
  std::function<int(const std::string& folder)> add;
  // inotify_rm_watch.
  std::function<void(int wd)> remove;
  // Whether anything is at the path now.
  std::function<bool(const std::string& path)> exists;
};

enum class Watched {
  kWatched,  // at its folder, or at the nearest ancestor there is
  // At an ancestor, while the way back to the folder is there already: it
  // kept coming back as it was watched, and the watches are to be made
  // again.
  kOwed,
  kFailed,  // errno says why (no room for more watches); not even / is there
};

// Watches the spot's folder, or while that is gone its nearest ancestor,
// and sets the spot's `wd`, `present`, `watched` and `next`. A step on the
// way back that came between the failed watch of it and the watch of the
// ancestor would go unheard: it is looked for then, and the walk made
// again. `spots` are those watched already (the spot among them or not),
// whose watches stay.
Watched WatchSpot(Spot& spot, const std::vector<Spot>& spots, const WatchCalls& calls);

class NewsRule {
 public:
  // One event's part in the news, the events of a read taken in the order
  // read, against the spots as they were watched when it came. The first
  // spot is the file's own name; a second is what a symbolic link there
  // points to.
  void Take(const std::vector<Spot>& spots, const Event& event);

  // Whether an event since the last Finish() concerns the file.
  bool Heard() const { return heard_any_; }

  // A look begun before the news taken since was cut short by it: the next
  // Finish() asks for a look.
  void Owe() { owed_ = true; }

  struct Outcome {
    FileNews news;
    // The watches must be made again from the path as it now resolves (the
    // folder went or came back, a link changed, events were lost); the news
    // asks for a look then. The caller sets `folder_gone` and `folder_back`.
    bool rebuild = false;
  };

  // What was taken since the last Finish(), which starts afresh; a write
  // not yet closed stays known across it.
  Outcome Finish();

 private:
  FileNews heard_;
  bool writing_ = false;    // a write seen since the last close
  bool heard_any_ = false;  // an event that concerns the file
  bool rebuild_ = false;    // the watches must be made again
  bool owed_ = false;       // a look that More() cut short
};

}  // namespace dravex::inotify
