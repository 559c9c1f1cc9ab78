/*
 * Keeps one stored pause, worked out a call ahead.
 */
#include "platform/video/ReconnectPolicy.h"

#include <algorithm>

namespace gw {

// A ceiling below `first` is raised to `first`.
ReconnectPolicy::ReconnectPolicy(Duration first, Duration ceiling)
    : first_(first), ceiling_(std::max(first, ceiling)), next_(first) {}

ReconnectPolicy::Duration ReconnectPolicy::nextPause() {
  const Duration pause = next_;
  // The defaults give 1, 2, 4, 8, 16, then 30 s.
  next_ = std::min(next_ * 2, ceiling_);
  return pause;
}

void ReconnectPolicy::videoFlowed() { next_ = first_; }

}  // namespace gw
