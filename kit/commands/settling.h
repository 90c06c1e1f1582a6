// When a watched template has been saved and may be cut: a rule over what
// the polls see of the file and what loading it finds, fed the times of the
// polls, so that it holds no clock of its own and every case is tested with
// made-up times.
//
// A save shows as a change of what the poll sees (FileLook: the write time,
// the size, the file's identity). It is over once the file has stayed the
// same for kSettle and loads whole (every row of pixel data there); a file
// that stays the same but loads short, or does not load, is waited for
// kGiveUp more and then cut all the same (the cut reports what it finds).
// While a save is visibly in progress (the file changes again before it has
// settled, is missing for a moment, or loads short), the watch says once
// that it waits.
#pragma once

#include <chrono>
#include <optional>

#include "platform/system.h"

namespace dravex::kit {

using std::chrono::milliseconds;

inline constexpr milliseconds kPollInterval{250};
inline constexpr milliseconds kSettle{500};
inline constexpr milliseconds kGiveUp{2000};

class Settling {
 public:
  enum class Step {
    kIdle,  // nothing new since the last cut
    kWait,  // a save is going on, or has not settled yet
    kLoad,  // load the file and tell Loaded() what came of it
  };

  // What a poll at `now` (any clock, from any start) sees of the template.
  // At the start, before the first cut, a missing file is loaded at once,
  // so that its absence is reported; then its appearance is a save.
  Step Observe(const FileLook& look, milliseconds now);

  // After kLoad: whether the file loaded whole. Returns whether to cut it
  // now (whole, or waited for long enough, or missing at the start); else
  // the watch waits.
  bool Loaded(bool whole);

  // The file as last observed was cut (or its cut failed and was reported):
  // idle until the next save.
  void Done();

  // True once for each save the watch waits for visibly: say so then.
  bool SayWaiting();

 private:
  std::optional<FileLook> seen_;             // the last poll's look
  milliseconds seen_since_{0};               // when the polls began to see it
  milliseconds now_{0};                      // the last poll's time
  std::optional<FileLook> done_;             // the look last cut
  std::optional<milliseconds> short_since_;  // the look loaded short (or not at all) then
  bool want_waiting_ = false;
  bool said_waiting_ = false;
};

}  // namespace dravex::kit
