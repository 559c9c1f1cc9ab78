#pragma once
// Stand-ins for what no real peer can show on demand: a clock the test moves by hand, and an
// opener that refuses, hangs or opens a real file in the order a test scripts.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/Clock.h"
#include "media/source/StreamOpener.h"

namespace gw::test {

// Time stands still until the test advances it; every wait returns at once and moves time on
// by what was asked, and is written down.
class FakeClock final : public Clock {
 public:
  TimePoint now() const override { return TimePoint(Duration(now_.load())); }
  void advance(Duration d) { now_ += d.count(); }

  void waitFor(Duration d, std::unique_lock<std::mutex>&, std::condition_variable&,
               const std::function<bool()>& done) override {
    if (done()) return;
    {
      std::lock_guard lock(mutex_);
      waits_.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(d));
    }
    advance(d);
  }

  std::vector<std::chrono::milliseconds> waits() const {
    std::lock_guard lock(mutex_);
    return waits_;
  }

 private:
  std::atomic<Duration::rep> now_{Duration(std::chrono::hours(1)).count()};
  mutable std::mutex mutex_;
  std::vector<std::chrono::milliseconds> waits_;
};

class ScriptedOpener final : public StreamOpener {
 public:
  struct Step {
    enum Kind { Refuse, Hang, Open } kind;
    std::string file;  // for Open
    OpenError::Kind refusal = OpenError::Kind::Other;  // for Refuse: why
  };
  // After the script, every attempt hangs. `looks`: what the camera's port answers to the looks
  // made during pauses, in turn (the last one from then on); none: this opener cannot look.
  explicit ScriptedOpener(std::vector<Step> script, std::vector<bool> looks = {})
      : script_(std::move(script)), looks_(std::move(looks)) {}

  bool probesPort(const std::string&) const override { return !looks_.empty(); }
  bool portAnswers(const std::string&, const std::function<bool()>&) override {
    const std::size_t index = lookCalls_++;
    return looks_.at(std::min(index, looks_.size() - 1));
  }
  std::size_t looks() const { return lookCalls_; }

  Opened open(const std::string&, const StreamAccess& access, const AVIOInterruptCB& interrupt) override {
    const std::size_t index = calls_++;
    const Step step = index < script_.size() ? script_[index] : Step{Step::Hang, {}};
    switch (step.kind) {
      case Step::Refuse: return {nullptr, {step.refusal, "scripted"}};
      case Step::Open: return StreamOpener::ffmpeg()->open("file:" + step.file, access, interrupt);
      case Step::Hang:
        hanging_ = true;
        while (!interrupt.callback(interrupt.opaque))
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        hanging_ = false;
        return {nullptr, {OpenError::Kind::Other, "interrupted"}};
    }
    return {};
  }

  std::size_t calls() const { return calls_; }
  bool hanging() const { return hanging_; }

 private:
  const std::vector<Step> script_;
  const std::vector<bool> looks_;
  std::atomic<std::size_t> calls_{0};
  std::atomic<std::size_t> lookCalls_{0};
  std::atomic<bool> hanging_{false};
};

}  // namespace gw::test
