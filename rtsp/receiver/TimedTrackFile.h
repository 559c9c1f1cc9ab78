#pragma once
// One received track written into a Matroska file of its own, every frame with the time it was
// sent with (its RTP timestamp) and its offset from the session's first frame. The join then
// has what a raw elementary stream lacks: the order and timing of pictures sent out of display
// order (B-frames), and where each track begins against the others. No LIVE555 here; the
// receiver's TimedTrackSink feeds it on the event-loop thread.
#include "media/FfmpegHandles.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gw::rtsp {

// 32-bit RTP timestamps as a steady count from the first one: a step is taken as the nearer
// way round, so a wrap goes on counting and a picture shown before the one sent ahead of it
// (a B-frame) steps back.
class RtpTimeline {
 public:
  std::int64_t extend(std::uint32_t timestamp);

 private:
  std::optional<std::uint32_t> last_;
  std::int64_t extended_ = 0;
};

// Decoding times for pictures that arrive in decoding order with their presentation times
// only: each takes the smallest presentation time among the last few pictures (no picture is
// shown before one decoded ahead of it, within that window), and never less than the one
// before. A presentation time that lies before its decoding time (a picture later than the
// window allows) is raised to it.
class DecodeStamps {
 public:
  struct Stamps {
    std::int64_t pts;
    std::int64_t dts;
  };
  Stamps next(std::int64_t pts);

 private:
  // Wider than any camera's reordering (x264 and x265 reorder by up to four pictures).
  static constexpr std::size_t kWindow = 8;
  std::deque<std::int64_t> recent_;
  std::optional<std::int64_t> lastDts_;
};

// The H.264 (SPS, PPS) or H.265 (VPS, SPS, PPS) parameter sets of an Annex B picture, each
// behind a start code; empty when it has none. For a stream whose SDP gives none.
std::vector<std::uint8_t> inBandParameterSets(AVCodecID codec, const std::uint8_t* data, std::size_t size);

// The "OpusHead" header Matroska carries for an Opus track (channel mapping family 0).
std::vector<std::uint8_t> opusHead(unsigned channels);

class TimedTrackFile {
 public:
  // Takes `file` over (closed when finished). `parameters`: the codec and what the SDP says of
  // it; `timeBase`: the RTP clock's (1/90000 for pictures). Parameter sets found in the first
  // key picture are added when the parameters hold none.
  TimedTrackFile(FILE* file, ff::CodecParametersPtr parameters, AVRational timeBase);
  ~TimedTrackFile();
  TimedTrackFile(const TimedTrackFile&) = delete;
  TimedTrackFile& operator=(const TimedTrackFile&) = delete;

  // One frame (a whole picture in Annex B, or a sound frame) at `pts` in the time base. The
  // file begins with the first key picture; pictures before it are left out (nothing decodes
  // them). False once writing has failed (error() says why).
  bool write(const std::uint8_t* data, std::size_t size, std::int64_t pts, bool key);
  // Writes the end (the index and the duration) and closes the file; true when the file is
  // complete. Later calls do nothing.
  bool finish();

  std::uint64_t framesWritten() const { return frames_; }
  const std::string& error() const { return error_; }

 private:
  bool begin(const AVPacket& firstKey);
  bool fail(const std::string& what, int averror);
  static int writeBytes(void* self, std::uint8_t* data, int size);
  static std::int64_t seekTo(void* self, std::int64_t offset, int whence);

  FILE* file_;
  ff::CodecParametersPtr parameters_;
  AVRational timeBase_;
  struct OutputDeleter {
    void operator()(AVFormatContext* c) const { avformat_free_context(c); }
  };
  struct IoDeleter {
    void operator()(AVIOContext* io) const;
  };
  std::unique_ptr<AVIOContext, IoDeleter> io_;
  std::unique_ptr<AVFormatContext, OutputDeleter> context_;  // declared after io_: goes first
  bool begun_ = false;
  bool finished_ = false;
  bool writeFailed_ = false;  // a write to the file failed (disk full, …)
  DecodeStamps stamps_;
  std::uint64_t frames_ = 0;
  std::string error_;
};

}  // namespace gw::rtsp
