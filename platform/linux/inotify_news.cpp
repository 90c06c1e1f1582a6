#include "platform/linux/inotify_news.h"

#include <sys/inotify.h>

#include <cerrno>

#include "platform/system.h"

namespace dravex::inotify {
namespace {

constexpr std::uint32_t kFolderLeft = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

// How often a spot's walk is made at once while its folder keeps coming
// back during it.
constexpr int kWalks = 3;

}  // namespace

Watched WatchSpot(Spot& spot, const std::vector<Spot>& spots, const WatchCalls& calls) {
  for (int walk = 1;; ++walk) {
    std::string folder = spot.folder, next;
    int wd = -1;
    while ((wd = calls.add(folder)) < 0) {
      if (errno == ENOSPC || errno == ENOMEM || folder == "/") return Watched::kFailed;
      next = FinalName(folder);
      folder = ContainingFolder(folder);
    }
    spot.wd = wd;
    spot.watched = folder;
    spot.present = next.empty();
    spot.next = next;
    if (spot.present || !calls.exists(JoinPath(folder, next))) return Watched::kWatched;
    if (walk == kWalks) return Watched::kOwed;
    // The ancestor's watch goes, unless another spot's is the same one.
    bool shared = false;
    for (const Spot& other : spots) shared = shared || (&other != &spot && other.wd == wd);
    if (!shared) calls.remove(wd);
  }
}

void NewsRule::Take(const std::vector<Spot>& spots, const Event& event) {
  if (event.mask & IN_Q_OVERFLOW) {
    // What was lost may be the folder's own going (a move, a deletion): the
    // watches stand where they stood, and only made again do they hear the
    // name where it now is.
    heard_.look = true;
    rebuild_ = heard_any_ = true;
    return;
  }
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const Spot& spot = spots[i];
    if (spot.wd != event.wd) continue;
    if (event.mask & kFolderLeft) {
      rebuild_ = heard_any_ = true;
      continue;
    }
    if (!spot.present) {
      // The way back to the folder grew by one step.
      if (event.name == spot.next && (event.mask & (IN_CREATE | IN_MOVED_TO))) {
        rebuild_ = heard_any_ = true;
      }
      continue;
    }
    if (event.name != spot.name) continue;
    heard_any_ = true;
    // The link itself changed: what it points to may be another file.
    if (i == 0 && spots.size() > 1 &&
        (event.mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM))) {
      rebuild_ = true;
    }
    if (event.mask & (IN_CREATE | IN_MODIFY)) writing_ = true;
    if (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) {
      writing_ = false;
      heard_.look = true;
    }
    // A touch or a change of rights, unless a save is under way.
    if ((event.mask & IN_ATTRIB) && !writing_) heard_.touched = true;
  }
}

NewsRule::Outcome NewsRule::Finish() {
  Outcome outcome{heard_, rebuild_};
  if (owed_) outcome.news.look = true;
  if (rebuild_) {
    // Whatever happened while the watches were made again is looked at.
    outcome.news.look = true;
    writing_ = false;
  } else if (writing_) {
    // A file written anew under the name since (created, or written to, and
    // not yet closed) is no save to look at before its writer closes it:
    // that it replaced a file deleted or moved away needs no word either.
    outcome.news.look = false;
    outcome.news.touched = false;
  }
  heard_ = {};
  heard_any_ = rebuild_ = owed_ = false;
  return outcome;
}

}  // namespace dravex::inotify
