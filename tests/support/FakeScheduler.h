#pragma once
// A scheduler whose delayed calls wait until the test fires them, and whose clock the test moves.
#include "platform/Scheduler.h"

#include <QPointer>

#include <vector>

namespace gw::test {

class FakeScheduler : public Scheduler {
 public:
  struct Call {
    std::chrono::milliseconds delay;
    QPointer<QObject> context;
    std::function<void()> f;
  };
  void after(std::chrono::milliseconds delay, QObject* context, std::function<void()> f) override {
    calls.push_back({delay, context, std::move(f)});
  }
  Clock::time_point now() const override { return now_; }
  void advance(std::chrono::milliseconds d) { now_ += d; }

  // Runs the oldest waiting call (its clock time first). False when none waits.
  bool fireNext() {
    if (calls.empty()) return false;
    Call c = std::move(calls.front());
    calls.erase(calls.begin());
    now_ += c.delay;
    if (c.context) c.f();
    return true;
  }
  std::vector<std::chrono::milliseconds> delays() const {
    std::vector<std::chrono::milliseconds> out;
    for (const auto& c : calls) out.push_back(c.delay);
    return out;
  }

  std::vector<Call> calls;

 private:
  Clock::time_point now_ = Clock::time_point(std::chrono::hours(1000));
};

}  // namespace gw::test
