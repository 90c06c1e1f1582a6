// When the watch looks at a template whose folder sends no change notices
// (platform/file_watch.h says why): a rule over what polls see of the file,
// fed the times of the polls, so that it holds no clock of its own and every
// case is tested with made-up times.
//
// A save shows as a change of what the poll sees (FileLook: the write time,
// the size, the file's identity, or that nothing is there). The file is
// looked at once it has stayed the same for kSettle since it changed; what
// the look finds (a whole save is cut, one that is not whole never) is the
// watch's. A file that stays as it was looked at is left alone.
#pragma once

#include <chrono>
#include <optional>

#include "platform/system.h"

namespace dravex::kit {

using std::chrono::milliseconds;

inline constexpr milliseconds kPollInterval{250};
inline constexpr milliseconds kSettle{500};

class Settling {
 public:
  // What a poll at `now` (any clock, from any start) sees of the template:
  // whether to look at it now.
  bool Observe(const FileLook& look, milliseconds now);

  // The watch looked at the file as it was then: idle until it changes.
  void Done(const FileLook& look);

 private:
  std::optional<FileLook> seen_;  // the last poll's look
  milliseconds seen_since_{0};    // when the polls began to see it
  std::optional<FileLook> done_;  // the look last looked at
};

}  // namespace dravex::kit
