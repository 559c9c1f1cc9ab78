/*
 * Implements the scheduler with single-shot Qt timers and the steady clock, behind one shared
 * instance.
 */
#include "platform/Scheduler.h"

#include <QTimer>

namespace gw {

namespace {
class MainLoopScheduler : public Scheduler {
 public:
  void after(std::chrono::milliseconds delay, QObject* context, std::function<void()> f) override {
    // Destroying the context first cancels the call.
    QTimer::singleShot(delay, context, std::move(f));
  }
  Clock::time_point now() const override { return Clock::now(); }
};
}  // namespace

Scheduler& Scheduler::mainLoop() {
  static MainLoopScheduler scheduler;
  return scheduler;
}

}  // namespace gw
