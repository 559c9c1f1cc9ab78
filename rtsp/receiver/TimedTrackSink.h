#pragma once
// The sink of a subsession whose data needs its timing to be joined: H.264 and H.265 (pictures
// sent out of display order with B-frames; a raw elementary stream keeps no timestamps) and
// Opus (which has no raw file form). It joins the NAL units of a picture and writes each
// picture, or each sound frame, into a TimedTrackFile at its RTP time, counted from the
// track's first frame and placed after the session's first frame of any track by the
// presentation times LIVE555 gives. Event-loop thread only.
#include "media/source/live/Live555Handles.h"
#include "media/source/live/PictureAssembly.h"
#include "rtsp/receiver/TimedTrackFile.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace gw::rtsp {

// When the session's first frame (of any track) was presented, in microseconds; each track's
// start is placed against it.
struct SessionOrigin {
  std::optional<std::int64_t> firstUs;
};

// What a timed track file came to, read after its sink has closed.
struct TimedTrackOutcome {
  std::uint64_t frames = 0;
  std::string error;  // why the file is not complete; empty when it is
};

// Whether the subsession is one of the kinds above.
bool isTimedTrack(MediaSubsession& subsession);

class TimedTrackSink final : public MediaSink {
 public:
  // Null when the subsession is not one of the kinds above (the file is then left to the
  // caller). Takes `file` otherwise.
  static TimedTrackSink* createNew(UsageEnvironment& env, MediaSubsession& subsession, FILE* file,
                                   SessionOrigin& origin, unsigned bufferSize);
  std::shared_ptr<const TimedTrackOutcome> outcome() const { return outcome_; }

 protected:
  TimedTrackSink(UsageEnvironment& env, MediaSubsession& subsession, FILE* file, ff::CodecParametersPtr parameters,
                 SessionOrigin& origin, unsigned bufferSize);
  ~TimedTrackSink() override;
  Boolean continuePlaying() override;

 private:
  static void afterGettingFrame(void* self, unsigned size, unsigned truncated, timeval presentation, unsigned);
  void gotFrame(unsigned size, unsigned truncated, timeval presentation);
  void writeFrame(const std::uint8_t* data, std::size_t size, std::int64_t rtpTime, bool key);
  void closeFile();

  MediaSubsession& subsession_;
  const AVCodecID codec_;
  const unsigned clockRate_;
  SessionOrigin& origin_;
  TimedTrackFile file_;
  RtpTimeline timeline_;
  std::unique_ptr<live::PictureAssembly> assembly_;  // H.264, H.265
  const std::unique_ptr<std::uint8_t[]> buffer_;
  const unsigned bufferSize_;
  // The last frame LIVE555 handed on: its RTP time and presentation time, from which a
  // picture's own presentation time follows when it is complete.
  std::int64_t lastRtpTime_ = 0;
  std::int64_t lastPresentationUs_ = 0;
  // The track's first written frame: its RTP time, and its place after the session's start.
  std::optional<std::int64_t> firstRtpTime_;
  std::int64_t startTicks_ = 0;
  unsigned cuts_ = 0;
  std::shared_ptr<TimedTrackOutcome> outcome_;
};

}  // namespace gw::rtsp
