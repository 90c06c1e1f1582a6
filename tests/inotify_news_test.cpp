// The rule by which the Linux file watch turns one read of inotify's events
// into what a wait heard, fed recorded events: what shows only in a race
// (the file opened again within the read that closed it, a look cut short,
// events lost while the folder went) is fed here in one order, every time.
#include <sys/inotify.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/inotify_news.h"

namespace dravex::inotify {
namespace {

// The watch on /art holds t.bmp; a link there may point to /real/real.bmp,
// watched on its own folder; /art may be gone, waited for at /.
Spot Watched(const char* folder, const char* name, int wd) {
  Spot spot;
  spot.folder = folder;
  spot.name = name;
  spot.wd = wd;
  spot.present = true;
  spot.watched = folder;
  return spot;
}
const std::vector<Spot> kFile = {Watched("/art", "t.bmp", 1)};
const std::vector<Spot> kLink = {Watched("/art", "t.bmp", 1), Watched("/real", "real.bmp", 2)};
std::vector<Spot> FolderGone() {
  Spot spot = Watched("/art", "t.bmp", 3);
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

}  // namespace
}  // namespace dravex::inotify
