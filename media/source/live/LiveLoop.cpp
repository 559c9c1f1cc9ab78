#include "media/source/live/LiveLoop.h"

#include <BasicUsageEnvironment.hh>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "media/source/live/Live555Handles.h"
#include "media/source/live/LoopScheduler.h"

namespace gw::live {
namespace {

// LIVE555 writes some of its complaints to the environment; the sources report their own
// failures, and camera text never reaches a terminal from here.
class QuietEnvironment final : public BasicUsageEnvironment {
 public:
  static QuietEnvironment* createNew(TaskScheduler& scheduler) { return new QuietEnvironment(scheduler); }
  UsageEnvironment& operator<<(char const*) override { return *this; }
  UsageEnvironment& operator<<(int) override { return *this; }
  UsageEnvironment& operator<<(unsigned) override { return *this; }
  UsageEnvironment& operator<<(double) override { return *this; }
  UsageEnvironment& operator<<(void*) override { return *this; }

 private:
  explicit QuietEnvironment(TaskScheduler& scheduler) : BasicUsageEnvironment(scheduler) {}
};

// Fields: tasks_ under mutex_ (any thread); scheduler_, env_, stop_ on the loop's thread once
// it runs (made before it starts, reclaimed after it was joined); wake_ is written by any
// thread (eventfd writes are atomic) and read by the loop.
class EventLoop final : public LiveLoop {
 public:
  EventLoop() : wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    // LIVE555's scheduler, which also shows the interleaved reader what LIVE555 registers.
    scheduler_.reset(LoopScheduler::createNew());
    env_.reset(QuietEnvironment::createNew(*scheduler_));
    scheduler_->setBackgroundHandling(wake_, SOCKET_READABLE, &EventLoop::onWake, this);
    thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "gridwatch-rtsp");
      scheduler_->doEventLoop(&stop_);
      runTasks();  // what was posted while stopping (the last closes)
    });
  }

  ~EventLoop() override {
    post([this](UsageEnvironment&) { stop_ = 1; });
    thread_.join();
    scheduler_->disableBackgroundHandling(wake_);
    env_.reset();
    scheduler_.reset();
    ::close(wake_);
  }

  void post(Task task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
  }

 private:
  static void onWake(void* self, int) {
    auto* loop = static_cast<EventLoop*>(self);
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(loop->wake_, &count, sizeof count);
    loop->runTasks();
  }

  void runTasks() {
    for (;;) {
      Task task;
      {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task(*env_);
    }
  }

  const int wake_;
  std::unique_ptr<TaskScheduler> scheduler_;
  EnvironmentPtr<UsageEnvironment> env_;
  EventLoopWatchVariable stop_{0};
  std::mutex mutex_;
  std::deque<Task> tasks_;
  std::thread thread_;
};

}  // namespace

LiveLoop& LiveLoop::shared() {
  static EventLoop loop;
  return loop;
}

}  // namespace gw::live
