// How long a save waits for another program that holds one of its files open
// for a moment.
//
// On Windows, Explorer's thumbnails, the search indexer and virus scanners
// open every new file of a folder briefly, without letting anyone delete or
// replace it; creating, replacing or removing a file then fails with an
// error that goes away by itself. A save tries such a call again after a
// short pause that grows with each try, up to a total of pauses per piece.
// Which errors go away is the system's answer (file_calls::IsTransient); any
// other error ends the tries at once.
#pragma once

#include <chrono>

namespace dravex {

using std::chrono::milliseconds;

// The first pause is short: a scanner's look at a small file is over within
// milliseconds, and a run of 198 pieces must not crawl when every one of
// them is looked at. Each pause doubles, so that a longer look (a thumbnail,
// a busy disk) is not asked every few milliseconds.
inline constexpr milliseconds kFirstPause{2};
// The pauses stop growing here, so that the last tries still come often
// enough to catch the moment the holder lets go.
inline constexpr milliseconds kLongestPause{250};
// The pauses for one piece add up to this much: far longer than any brief
// look takes, short enough that a file that another program really keeps
// open (an image editor) ends the run while its author still waits at the
// console. The time of the calls themselves comes on top and is small.
inline constexpr milliseconds kPieceBudget{2000};

class Patience {
 public:
  using IsTransientCall = bool (*)(int error);
  using PauseCall = void (*)(milliseconds pause);

  // The system's own answers and pause.
  Patience();
  // The system's answers and pause, pausing `budget` in all.
  explicit Patience(milliseconds budget);
  // Given answers and pause, for a test.
  Patience(IsTransientCall is_transient, PauseCall pause, milliseconds budget = kPieceBudget);

  // After a call failed with `error`: whether to try it again. For an error
  // that goes away by itself, and while the budget lasts, it pauses first
  // (the last pause is cut to what is left); for any other error, or when
  // the budget is used up, it returns false at once.
  bool Again(int error);

 private:
  IsTransientCall is_transient_;
  PauseCall pause_;
  milliseconds left_;
  milliseconds next_ = kFirstPause;
};

// Makes `call` (returning 0 or the system's error code) until it works or
// fails for good; its last answer.
template <class Call>
int Patiently(Patience& patience, Call call) {
  for (;;) {
    const int error = call();
    if (error == 0 || !patience.Again(error)) return error;
  }
}

}  // namespace dravex
