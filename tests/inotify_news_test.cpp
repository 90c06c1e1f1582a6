// The rule by which the Linux file watch turns one read of inotify's events
// into what a wait heard, fed recorded events: what shows only in a race
// (the file opened again within the read that closed it, a look cut short,
// events lost while the folder went) is fed here in one order, every time.
#include <sys/inotify.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/inotify_news.h"

namespace dravex::inotify {
namespace {

// The watch on /art holds t.bmp; a link there may point to /real/real.bmp,
// watched on its own folder; /art may be gone, waited for at /.
Spot WatchedSpot(const char* folder, const char* name, int wd) {
  Spot spot;
  spot.folder = folder;
  spot.name = name;
  spot.wd = wd;
  spot.present = true;
  spot.watched = folder;
  return spot;
}
const std::vector<Spot> kFile = {WatchedSpot("/art", "t.bmp", 1)};
const std::vector<Spot> kLink = {WatchedSpot("/art", "t.bmp", 1),
                                 WatchedSpot("/real", "real.bmp", 2)};
std::vector<Spot> FolderGone() {
  Spot spot = WatchedSpot("/art", "t.bmp", 3);
  spot.present = false;
  spot.watched = "/";
  spot.next = "art";
  return {spot};
}

// One read: its events, whether a look was cut short by them (More()),
// and what the wait hears of it.
struct Read {
  std::vector<Event> events;
  bool cut_short = false;
  bool look = false, touched = false, rebuild = false;
};

TEST(InotifyNews, EachReadIsHeardAsTheWatchMustActOnIt) {
  struct Case {
    const char* name;
    std::vector<Spot> spots;
    std::vector<Read> reads;
  };
  const Case cases[] = {
      {"written in place and closed within one read: a look",
       kFile,
       {{{{1, IN_MODIFY, "t.bmp"}, {1, IN_CLOSE_WRITE, "t.bmp"}}, false, true}}},
      {"closed, then opened for writing again within the same read: no look before it closes",
       kFile,
       {{{{1, IN_MODIFY, "t.bmp"}, {1, IN_CLOSE_WRITE, "t.bmp"}, {1, IN_MODIFY, "t.bmp"}}},
        {{{1, IN_MODIFY, "t.bmp"}}},
        {{{1, IN_CLOSE_WRITE, "t.bmp"}}, false, true}}},
      {"deleted and made anew, still open: no look, and no word, before it closes",
       kFile,
       {{{{1, IN_DELETE, "t.bmp"}, {1, IN_CREATE, "t.bmp"}}},
        {{{1, IN_CLOSE_WRITE, "t.bmp"}}, false, true}}},
      {"moved onto the name: a look",
       kFile,
       {{{{1, IN_MOVED_FROM, "t.bmp.new"}, {1, IN_MOVED_TO, "t.bmp"}}, false, true}}},
      {"moved onto the name, then opened for writing within the same read: no look",
       kFile,
       {{{{1, IN_MOVED_TO, "t.bmp"}, {1, IN_MODIFY, "t.bmp"}}}}},
      {"its times or rights changed, no save under way: touched",
       kFile,
       {{{{1, IN_ATTRIB, "t.bmp"}}, false, false, true}}},
      {"its rights changed while a write is open: nothing",
       kFile,
       {{{{1, IN_MODIFY, "t.bmp"}, {1, IN_ATTRIB, "t.bmp"}}}}},
      {"other names of the folder, and its own name under another watch: nothing",
       kFile,
       {{{{1, IN_CLOSE_WRITE, "t.bmp.bak"},
          {1, IN_MOVED_TO, "t.bm"},
          {1, IN_CREATE, "btn_ok.bmp"},
          {7, IN_CLOSE_WRITE, "t.bmp"}}}}},
      {"a look cut short by a touch: the look is made on the next wait",
       kFile,
       {{{{1, IN_ATTRIB, "t.bmp"}}, true, true, true}, {{{1, IN_ATTRIB, "t.bmp.bak"}}}}},
      {"a look cut short by a write still open: made once the writer closes",
       kFile,
       {{{{1, IN_MODIFY, "t.bmp"}}, true}, {{{1, IN_CLOSE_WRITE, "t.bmp"}}, false, true}}},
      {"events lost: the watches made again and the file looked at",
       kFile,
       {{{{1, IN_CREATE, "f1"}, {-1, IN_Q_OVERFLOW, ""}}, false, true, false, true}}},
      {"events lost while a write was open: looked at, and that write forgotten",
       kFile,
       {{{{1, IN_MODIFY, "t.bmp"}}},
        {{{-1, IN_Q_OVERFLOW, ""}}, false, true, false, true},
        {{{1, IN_ATTRIB, "t.bmp"}}, false, false, true}}},
      {"the folder moved away: the watches made again",
       kFile,
       {{{{1, IN_MOVE_SELF, ""}}, false, true, false, true}}},
      {"the folder deleted: the watches made again",
       kFile,
       {{{{1, IN_DELETE, "t.bmp"}, {1, IN_DELETE_SELF, ""}, {1, IN_IGNORED, ""}},
         false,
         true,
         false,
         true}}},
      {"a gone folder's way back made in its ancestor: the watches made again",
       FolderGone(),
       {{{{3, IN_CREATE, "other"}, {3, IN_CLOSE_WRITE, "t.bmp"}}},
        {{{3, IN_CREATE, "art"}}, false, true, false, true},
        {{{3, IN_MOVED_TO, "art"}}, false, true, false, true}}},
      {"a link changed: the watches made again; its target saved: a look",
       kLink,
       {{{{1, IN_MOVED_TO, "t.bmp"}}, false, true, false, true},
        {{{2, IN_CLOSE_WRITE, "real.bmp"}}, false, true},
        {{{2, IN_CLOSE_WRITE, "t.bmp"}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewsRule rule;
    int number = 0;
    for (const Read& read : c.reads) {
      SCOPED_TRACE("read " + std::to_string(++number));
      for (const Event& event : read.events) rule.Take(c.spots, event);
      if (read.cut_short) {
        ASSERT_TRUE(rule.Heard());
        rule.Owe();
      }
      const NewsRule::Outcome outcome = rule.Finish();
      EXPECT_EQ(outcome.news.look, read.look);
      EXPECT_EQ(outcome.news.touched, read.touched);
      EXPECT_EQ(outcome.rebuild, read.rebuild);
    }
  }
}

// A made-up file system for the walk to a gone folder's nearest ancestor:
// the folders there, each with its watch number (inotify gives one folder
// one number), and what comes into being as the walk goes.
struct Folders {
  std::set<std::string> there;
  // Made the moment a watch of it has failed: the race of a folder that
  // comes back between the failed watch of it and the watch of its
  // ancestor.
  std::string comes_back = "";
  // Made anew and gone again at every watch of it, as a busy program may:
  // always there to be looked for, never to be watched.
  std::string flickers = "";
  int error = ENOENT;  // what a failed watch says
  std::vector<int> removed = {};

  static int Number(const std::string& folder) {
    const char* const known[] = {"/", "/home", "/home/art", "/home/art/sub"};
    for (int i = 0; i < 4; ++i) {
      if (folder == known[i]) return i + 1;
    }
    return 99;
  }

  WatchCalls Calls() {
    WatchCalls calls;
    calls.add = [this](const std::string& folder) {
      if (there.count(folder) != 0 && error == ENOENT) return Number(folder);
      if (folder == comes_back) there.insert(folder);
      errno = error;
      return -1;
    };
    calls.remove = [this](int wd) { removed.push_back(wd); };
    calls.exists = [this](const std::string& path) {
      return there.count(path) != 0 || path == flickers;
    };
    return calls;
  }
};

TEST(InotifyNews, AGoneFolderIsWatchedAtItsNearestAncestorUntilItComesBack) {
  struct Case {
    const char* name;
    Folders folders;
    int shared_wd;  // another spot's watch, 0 for none
    Watched watched;
    int wd;
    std::string at, next;
    bool present;
    std::vector<int> removed;
  };
  const Case cases[] = {
      {"there: watched at its place",
       {{"/", "/home", "/home/art"}},
       0,
       Watched::kWatched,
       3,
       "/home/art",
       "",
       true,
       {}},
      {"gone, and its parent: watched at the nearest ancestor there is",
       {{"/", "/home"}},
       0,
       Watched::kWatched,
       2,
       "/home",
       "art",
       false,
       {}},
      {"back between the failed watch of it and its ancestor's: watched at its place, "
       "the ancestor's watch gone",
       {{"/", "/home"}, "/home/art"},
       0,
       Watched::kWatched,
       3,
       "/home/art",
       "",
       true,
       {2}},
      {"back in that race, the ancestor watched for another spot too: that watch stays",
       {{"/", "/home"}, "/home/art"},
       2,
       Watched::kWatched,
       3,
       "/home/art",
       "",
       true,
       {}},
      {"back at every walk and gone again: watched at the ancestor, the watches owed",
       {{"/", "/home"}, "", "/home/art"},
       0,
       Watched::kOwed,
       2,
       "/home",
       "art",
       false,
       {2, 2}},
      {"no room for more watches: failed",
       {{"/", "/home", "/home/art"}, "", "", ENOSPC},
       0,
       Watched::kFailed,
       -1,
       "",
       "",
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folders folders = c.folders;
    Spot spot;
    spot.folder = "/home/art";
    spot.name = "t.bmp";
    std::vector<Spot> spots = {spot};
    if (c.shared_wd != 0) {
      spots.push_back(WatchedSpot("/home", "other.bmp", c.shared_wd));
    }
    const WatchCalls calls = folders.Calls();
    EXPECT_EQ(WatchSpot(spots[0], spots, calls), c.watched);
    EXPECT_EQ(spots[0].wd, c.wd);
    EXPECT_EQ(spots[0].watched, c.at);
    EXPECT_EQ(spots[0].next, c.next);
    EXPECT_EQ(spots[0].present, c.present);
    EXPECT_EQ(folders.removed, c.removed);
  }
}

}  // namespace
}  // namespace dravex::inotify
