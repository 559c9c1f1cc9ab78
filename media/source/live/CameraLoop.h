#pragma once
// One camera's own LIVE555 loop, run by its movie's worker while it waits for the camera: the
// session's RTSP requests and timers, and the reading of its packets, on the thread that decodes
// them. LIVE555 runs any number of such loops side by side as long as each keeps to its thread,
// and no packet crosses threads on its way from the connection to the decoder.
//
// Threads: the worker's, every member.
#include <BasicUsageEnvironment.hh>

#include <memory>

#include "media/source/live/Live555Handles.h"
#include "media/source/live/LoopScheduler.h"

namespace gw::live {

class CameraLoop {
 public:
  CameraLoop();
  ~CameraLoop();
  CameraLoop(const CameraLoop&) = delete;
  CameraLoop& operator=(const CameraLoop&) = delete;

  UsageEnvironment& env() { return *env_; }
  // Handles what is due: a socket that is readable, a timer; waits at most `maxWaitUs` for one.
  void step(unsigned maxWaitUs);

 private:
  std::unique_ptr<LoopScheduler> scheduler_;
  EnvironmentPtr<UsageEnvironment> env_;
};

}  // namespace gw::live
