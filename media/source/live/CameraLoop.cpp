#include "media/source/live/CameraLoop.h"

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

}  // namespace

CameraLoop::CameraLoop()
    : scheduler_(LoopScheduler::createNew()), env_(QuietEnvironment::createNew(*scheduler_)) {}

CameraLoop::~CameraLoop() = default;

void CameraLoop::step(unsigned maxWaitUs) { static_cast<BasicTaskScheduler0&>(*scheduler_).SingleStep(maxWaitUs); }

}  // namespace gw::live
