#pragma once
// What one connection of a movie reads from: the picture's (and the sound's) codec parameters
// and their packets, one at a time. libavformat is one source (files, and every address LIVE555
// does not take); LiveSource is the other (RTSP cameras). Worker thread only.
#include <memory>

#include "media/FfmpegHandles.h"

namespace gw {

class StreamSource {
 public:
  // The stream_index of the packets read().
  static constexpr int kVideo = 0;
  static constexpr int kAudio = 1;

  virtual ~StreamSource() = default;

  // Null when the stream has no picture. Stays valid as long as the source.
  virtual const AVCodecParameters* videoParameters() const = 0;
  // The time base of the picture packets' timestamps.
  virtual AVRational videoTimeBase() const = 0;
  // Null while no sound is known; may appear once its first packet came.
  virtual const AVCodecParameters* audioParameters() const = 0;
  // The time base of the sound packets' timestamps.
  virtual AVRational audioTimeBase() const { return {1, 1000000}; }

  // The next packet into `packet` (kVideo or kAudio in stream_index): 0, or a negative
  // AVERROR when the stream ended, failed or the interrupt callback said stop.
  virtual int read(AVPacket& packet) = 0;

  // Files: where the file starts (its container's first timestamp, ms), against which
  // positions are counted; 0 for a stream.
  virtual std::int64_t startMs() const { return 0; }
  // Files: the next read() comes from the key picture at or before `positionMs` (ms from
  // startMs()); false when it cannot (a live stream). The caller flushes its decoders.
  virtual bool seek(std::int64_t positionMs) { (void)positionMs; return false; }
};

// A source over a context opened by libavformat: its best picture and sound streams, the
// others discarded.
std::unique_ptr<StreamSource> formatSource(ff::FormatContextPtr input);

}  // namespace gw
