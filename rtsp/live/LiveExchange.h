#pragma once
// What the loop's side of a live RTSP source (LiveSession, on the LIVE555 thread) hands to its
// worker's side (LiveSource, on the movie's worker): the streams' parameters, the bounded queue
// of whole pictures and sound frames, and how the session ended. Every field under `mutex`;
// `video` and `audio` are set once, before `opened`, and never changed after, so the worker
// may use what they point to without the mutex once it saw `opened`.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "platform/video/FfmpegHandles.h"
#include "platform/video/StreamSource.h"

namespace gw::rtsp {

struct LiveExchange {
  // A worker that falls this far behind drops what arrives until it caught up (at the next key
  // picture): a camera's packets never pile up without bound.
  static constexpr std::size_t kMaxQueuedPackets = 400;
  static constexpr std::size_t kMaxQueuedBytes = 16u << 20;

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<ff::PacketPtr> queue;
  std::size_t queuedBytes = 0;
  bool dropUntilKey = false;
  ff::CodecParametersPtr video;
  ff::CodecParametersPtr audio;
  bool opened = false;       // PLAY was answered; packets may follow
  bool failed = false;       // the session ended in a failure (`failure` says why)
  bool ended = false;        // the camera ended the stream
  bool refused = false;      // the camera turned the credentials down
  bool unanswered = false;   // nothing answered at the camera's address
  bool unsupported = false;  // no picture stream this receiver can depacketize
  std::string failure;

  // Under `mutex`: one packet into the queue, unless the worker fell too far behind.
  void push(ff::PacketPtr packet, bool video);
  // Takes the mutex: ends the session with `why`.
  void fail(std::string why, bool credentialsRefused = false, bool noAnswer = false);
};

}  // namespace gw::rtsp
