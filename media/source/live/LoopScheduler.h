#pragma once
// LIVE555's scheduler for a camera's loop (CameraLoop), showing two things LIVE555 keeps to
// itself that the interleaved reader (InterleavedReader) needs: which handler LIVE555 set for a
// socket (the RTSP connection's, to call it for what the reader leaves to LIVE555), and the read
// handler an RTP source or RTCP instance asks for while it has no socket of its own (one
// receiving over the RTSP connection), to hand it a packet.
//
// Threads: its loop's thread only, as every LIVE555 scheduler.
#include <BasicUsageEnvironment.hh>

#include <unordered_map>

namespace gw::live {

class LoopScheduler final : public BasicTaskScheduler {
 public:
  struct Handler {
    BackgroundHandlerProc* proc = nullptr;
    void* data = nullptr;
    int conditions = 0;
    explicit operator bool() const { return proc != nullptr; }
  };

  static LoopScheduler* createNew() { return new LoopScheduler; }

  // LIVE555's loop, written out here: the library was built with a volatile char for the watch
  // variable, its header declares std::atomic_char, and a subclass's table of virtual functions
  // would name the library's function by the header's type (only calls through the table
  // bridge the two).
  void doEventLoop(EventLoopWatchVariable* stop) override {
    while (!stop || *stop == 0) SingleStep(0);
  }

  // The handler set for `socket`, if any.
  Handler handlerOf(int socket);
  // The read handler `owner` (an RTP source or RTCP instance) last asked for without a socket.
  Handler socketlessHandlerOf(const void* owner) const;
  // `owner` goes: a later object at its address starts without a record.
  void forgetSocketless(const void* owner) { socketless_.erase(owner); }

 protected:
  void setBackgroundHandling(int socket, int conditions, BackgroundHandlerProc* proc, void* data) override;

 private:
  // No periodic wake-up: the loop sleeps in select() until a socket, a timer or a post.
  LoopScheduler() : BasicTaskScheduler(0) {}

  // One entry per RTP source and RTCP instance that receives over an RTSP connection (its
  // subsession forgets it when it goes).
  std::unordered_map<const void*, BackgroundHandlerProc*> socketless_;
};

}  // namespace gw::live
