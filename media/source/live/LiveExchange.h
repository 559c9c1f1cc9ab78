#pragma once
// What the session's side of a live RTSP source (LiveSession, run by the camera's loop) hands
// to its reading side (LiveSource): the streams' parameters, the bounded queue of whole pictures
// and sound frames (the PacketQueue it is), and how the session ended. Both sides run on the
// movie's worker (the loop runs inside the source's waits); every field is still kept under the
// queue's `mutex`, which the queue's interface takes. `video` and `audio` are set once, before
// `opened`, and never changed after.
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
