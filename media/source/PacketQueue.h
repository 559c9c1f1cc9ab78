#pragma once
// The bounded queue of whole pictures and sound frames between the threads that receive a camera
// (GStreamer's, LIVE555's loop) and the movie's worker that reads them, and how the stream ended.
//
// Threads: every field under `mutex`. The receiving threads push() and set `failed` or `ended`;
// the worker pops. An owner keeps its own hand-over fields under the same `mutex` and wakes the
// worker with `wake`, so one lock and one wait cover both.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "media/FfmpegHandles.h"

namespace gw {

class PacketQueue {
 public:
  // A worker that falls `maxPackets` or `maxBytes` behind drops what arrives until it caught up
  // (at the next key picture): a camera's packets never pile up without bound.
  PacketQueue(std::size_t maxPackets, std::size_t maxBytes) : maxPackets_(maxPackets), maxBytes_(maxBytes) {}
  PacketQueue(const PacketQueue&) = delete;
  PacketQueue& operator=(const PacketQueue&) = delete;

  // Under `mutex`: one packet into the queue, unless the worker fell too far behind (or a
  // picture was dropped and this is not a key picture). True when it was queued.
  bool push(ff::PacketPtr packet, bool video);

  // On the worker, `lock` holding `mutex`: the oldest packet into `packet` (0), waiting for one
  // one interrupt poll at a time; AVERROR_EOF once ended, AVERROR(EIO) once failed, and
  // AVERROR_EXIT when the interrupt callback says stop.
  int pop(std::unique_lock<std::mutex>& lock, AVPacket& packet, const AVIOInterruptCB& interrupt);

  // On the worker, `lock` holding `mutex`: waits for news for at most one interrupt poll (the
  // callback is asked without the lock). False when the interrupt callback says stop.
  bool waitOnce(std::unique_lock<std::mutex>& lock, const AVIOInterruptCB& interrupt);

  // Under `mutex`: what waits for the worker, oldest first, and its bytes (for checks).
  const std::deque<ff::PacketPtr>& queued() const { return queue_; }
  std::size_t queuedBytes() const { return queuedBytes_; }

  std::mutex mutex;
  std::condition_variable wake;
  bool dropUntilKey = false;  // a picture was dropped: none is queued before the next key one
  bool failed = false;        // the stream ended in a failure
  bool ended = false;         // the camera ended the stream

 private:
  const std::size_t maxPackets_;
  const std::size_t maxBytes_;
  std::deque<ff::PacketPtr> queue_;
  std::size_t queuedBytes_ = 0;
};

}  // namespace gw
