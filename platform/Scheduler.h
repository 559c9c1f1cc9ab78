#pragma once
// Delayed calls on the main thread and the time they are measured in, behind an interface so
// that alarm stops and restart pauses are tested without waiting.
#include <QObject>

#include <chrono>
#include <functional>

namespace gw {

class Scheduler {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~Scheduler() = default;
  // Calls `f` on the main thread after `delay`, unless `context` is gone by then.
  virtual void after(std::chrono::milliseconds delay, QObject* context, std::function<void()> f) = 0;
  virtual Clock::time_point now() const = 0;

  // The real one: QTimer on the main thread's event loop, steady clock.
  static Scheduler& mainLoop();
};

}  // namespace gw
