#pragma once
// One LIVE555 event loop for every live RTSP source of the process: one thread selects over all
// cameras' sockets (RTSP connections, RTP and RTCP), instead of a thread or more per camera.
//
// Threads: the loop's thread ("gridwatch-rtsp", started on the first post, ended when the
// process exits) owns the scheduler, the environment and every LIVE555 object made by the
// tasks; post() may be called from any thread.
#include <functional>

class UsageEnvironment;

namespace gw::live {

class LiveLoop {
 public:
  using Task = std::function<void(UsageEnvironment& env)>;

  // The process's loop, started on first use.
  static LiveLoop& shared();

  // Any thread: runs `task` on the loop's thread, after the tasks posted before it.
  virtual void post(Task task) = 0;

 protected:
  virtual ~LiveLoop() = default;
};

}  // namespace gw::live
