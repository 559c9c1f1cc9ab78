#pragma once
// Pictures a lossy link delivers in a burst are handed on spread out, so that each is on the
// screen long enough to be seen. Over UDP, LIVE555 holds every packet behind a lost one for up to
// its reordering wait (100 ms), then lets them all go at once: the pictures among them were
// decoded and published within a millisecond or two, and only the last reached the screen
// (behind 10 % loss, 2.8 pictures a second of 25 were overwritten before the screen took them;
// none since, bench/README.md "A lossy link").
// A picture goes out no sooner than half its distance in time from the one before (at most
// 20 ms: a screen refresh and a little more) after that one went out: a burst drains at twice
// the camera's rate or more, and pictures that come at their pace are never held.
//
// The worker's, like the source that owns it.
#include <chrono>
#include <cstdint>
#include <optional>

namespace gw::live {

class BurstSpacing {
 public:
  using Clock = std::chrono::steady_clock;

  // When the picture taken at `pts` (microseconds; the camera's clock) may go out.
  Clock::time_point due(std::int64_t pts) const;
  // It went out at `when`.
  void wentOut(std::int64_t pts, Clock::time_point when);

 private:
  std::optional<std::int64_t> lastPts_;
  Clock::time_point lastOut_{};
};

}  // namespace gw::live
