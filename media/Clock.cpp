/*
 * Backs Clock with std::chrono::steady_clock, so setting the system time moves no deadline.
 */
#include "media/Clock.h"

namespace gw {
namespace {

class SteadyClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  void waitFor(Duration d, std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
               const std::function<bool()>& done) override {
    // Tests done before sleeping and after each wake-up, so a spurious one does not end the wait.
    cv.wait_for(lock, d, done);
  }
};

}  // namespace

std::shared_ptr<Clock> Clock::steady() {
  static const auto clock = std::make_shared<SteadyClock>();
  return clock;
}

}  // namespace gw
