#include "kit/commands/settling.h"

namespace dravex::kit {

Settling::Step Settling::Observe(const FileLook& look, milliseconds now) {
  now_ = now;
  if (!seen_ || look != *seen_) {
    // A second change before the first settled: the save is being written.
    if (seen_ && seen_ != done_) want_waiting_ = true;
    seen_ = look;
    seen_since_ = now;
    short_since_.reset();
  }
  if (done_ && look == *done_) return Step::kIdle;
  if (!done_ && !look.present) return Step::kLoad;
  if (!look.present) {
    // Deleted and not yet made anew, or renamed away for a moment.
    want_waiting_ = true;
    return Step::kWait;
  }
  if (now - seen_since_ < kSettle) return Step::kWait;
  if (short_since_ && now - *short_since_ < kGiveUp) return Step::kWait;
  return Step::kLoad;
}

bool Settling::Loaded(bool whole) {
  if (whole || short_since_ || !seen_->present) return true;
  short_since_ = now_;
  want_waiting_ = true;
  return false;
}

void Settling::Done() {
  done_ = seen_;
  short_since_.reset();
  want_waiting_ = false;
  said_waiting_ = false;
}

bool Settling::SayWaiting() {
  if (!want_waiting_ || said_waiting_) return false;
  said_waiting_ = true;
  return true;
}

}  // namespace dravex::kit
