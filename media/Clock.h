#pragma once
// Time as the video worker sees it: the reconnect pauses and the open/read deadlines go through
// this interface so tests can drive them without waiting.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace gw {

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;

  // Callable from any thread.
  virtual TimePoint now() const = 0;

  // Waits up to `d` on `cv` (with `lock` held on entry and on return), returning early once
  // `done()` is true. Callers notify `cv` when whatever `done` reads changes.
  virtual void waitFor(Duration d, std::unique_lock<std::mutex>& lock,
                       std::condition_variable& cv, const std::function<bool()>& done) = 0;

  // The monotonic system clock, shared by all movies.
  static std::shared_ptr<Clock> steady();
};

}  // namespace gw
