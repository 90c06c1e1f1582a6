/*
 * Decides whether a failed call is tried again, pausing out of one budget that all calls sharing
 * the object use up.
 */
#include "platform/patience.h"

#include <algorithm>

#include "platform/file_calls.h"

namespace dravex {

Patience::Patience() : Patience(kPieceBudget) {}

Patience::Patience(milliseconds budget)
    : Patience(file_calls::IsTransient, file_calls::Pause, budget) {}

Patience::Patience(IsTransientCall is_transient, PauseCall pause, milliseconds budget)
    : is_transient_(is_transient), pause_(pause), left_(budget) {}

bool Patience::Again(int error) {
  if (!is_transient_(error) || left_ <= milliseconds::zero()) return false;
  // With 2000 ms: 2, 4 and so on to 128, six times 250, then the 246 left.
  const milliseconds pause = std::min(next_, left_);
  pause_(pause);
  left_ -= pause;
  next_ = std::min(next_ * 2, kLongestPause);
  return true;
}

}  // namespace dravex
