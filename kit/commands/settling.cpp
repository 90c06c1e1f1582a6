/*
 * Debounces polled looks: a changed look restarts the kSettle wait, and one equal to the last
 * handled is refused.
 */
#include "kit/commands/settling.h"

namespace dravex::kit {

bool Settling::Observe(const FileLook& look, milliseconds now) {
  if (!seen_ || look != *seen_) {
    seen_ = look;
    seen_since_ = now;
  }
  if (done_ && look == *done_) return false;
  return now - seen_since_ >= kSettle;
}

void Settling::Done(const FileLook& look) { done_ = look; }

}  // namespace dravex::kit
