#include "platform/Backoff.h"

#include <algorithm>

namespace gw {

Backoff::Backoff(Duration first, Duration ceiling)
    : first_(first), ceiling_(std::max(first, ceiling)), next_(first) {}

Backoff::Duration Backoff::nextPause() {
  const Duration pause = next_;
  // Doubling stops at the ceiling, so it never overflows however often it fails.
  next_ = next_ >= ceiling_ / 2 ? ceiling_ : next_ * 2;
  return pause;
}

}  // namespace gw
