// The rule by which the inotify file watch (platform/linux/file_watch.cpp)
// turns the events of one read into what a wait heard (FileNews), apart from
// the system calls: the watch feeds it what inotify queued, and the tests
// feed it recorded events, so that what shows only in a race (a file opened
// again after a close in the same read, a look cut short) is tested without
// one.
#pragma once

#include <cstdint>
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
