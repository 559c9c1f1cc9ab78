#pragma once
// What the loop's side of a live RTSP source (LiveSession, on the LIVE555 thread) hands to its
// worker's side (LiveSource, on the movie's worker): the streams' parameters, the bounded queue
// of whole pictures and sound frames (the PacketQueue it is), and how the session ended. Every
// field under the queue's `mutex`; `video` and `audio` are set once, before `opened`, and never
// changed after, so the worker may use what they point to without the mutex once it saw
// `opened`.
#include <cstddef>

#include "media/FfmpegHandles.h"
#include "media/source/OpenError.h"
#include "media/source/PacketQueue.h"
#include "media/source/StreamSource.h"

namespace gw::live {

struct LiveExchange : PacketQueue {
  static constexpr std::size_t kMaxQueuedPackets = 400;
  static constexpr std::size_t kMaxQueuedBytes = 16u << 20;

  LiveExchange() : PacketQueue(kMaxQueuedPackets, kMaxQueuedBytes) {}

  ff::CodecParametersPtr video;
  ff::CodecParametersPtr audio;
  // The queue's `failed` (then `error` says why) and `ended` tell how the session ended.
  bool opened = false;  // PLAY was answered; packets may follow
  OpenError error;

  // Takes the mutex: ends the session with `why`; the first failure is the one told.
  void fail(OpenError why);
};

}  // namespace gw::live
