#pragma once
// The pauses between attempts at something that keeps failing (a camera connection, a recorder,
// a motion stream): the first pause is short, each one after it twice the one before, up to a
// ceiling; once the thing has worked for a while (each caller decides what counts), the next
// pause is the first again. So a camera that reboots comes back quickly, and one that is gone
// for good costs one attempt per ceiling.
//
// No clock inside: the caller waits the pause with its own clock or scheduler, so tests can
// drive the time. Not thread-safe; each caller keeps one per thing it retries.
#include <chrono>

namespace gw {

class Backoff {
 public:
  using Duration = std::chrono::milliseconds;

  explicit Backoff(Duration first = std::chrono::seconds(1), Duration ceiling = std::chrono::seconds(30));

  // The pause to wait now; the call after it returns twice as much, up to the ceiling.
  Duration nextPause();
  // What nextPause() would return, without counting it.
  Duration peek() const { return next_; }
  // It worked: the next pause is the first again.
  void reset() { next_ = first_; }

 private:
  Duration first_;
  Duration ceiling_;
  Duration next_;
};

}  // namespace gw
