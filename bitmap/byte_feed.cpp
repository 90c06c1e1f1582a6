/*
 * Slides the block's unread bytes to the front, reads more from the stream behind them and zeroes
 * the rest, whenever a reader runs short.
 */
#include "bitmap/byte_feed.h"

#include <algorithm>

#include "platform/stream.h"

namespace dravex {

void ByteFeed::Refill() {
  // Past supplied_end_ lie only zeros, and the file has nothing more to give.
  const std::size_t left = supplied_end_ > at_ ? supplied_end_ - at_ : 0;
  const auto from = block_.begin() + static_cast<std::ptrdiff_t>(at_);
  std::copy(from, from + static_cast<std::ptrdiff_t>(left), block_.begin());
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes - left, take_));
  const std::size_t got = want == 0 ? 0 : in_.Read(block_.data() + left, want);
  // A short read ends the supply for good: take_ drops to 0, so later refills ask nothing more of
  // the stream.
  take_ = got == want ? take_ - got : 0;
  supplied_ += got;
  std::fill(block_.begin() + static_cast<std::ptrdiff_t>(left + got), block_.end(),
            std::uint8_t{0});
  at_ = 0;
  supplied_end_ = left + got;
  filled_ = kBlockBytes;
}

}  // namespace dravex
