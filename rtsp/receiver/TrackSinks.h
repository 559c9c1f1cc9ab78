#pragma once
// The file sink of one subsession, chosen so that the file it writes is playable on its own
// and the join can read it: H.264, H.265 and Opus into a Matroska track with every frame's
// timing (TimedTrackSink), MPEG-4 video with its configuration first, AMR with its magic, AAC
// framed as ADTS, G.711 behind a .au header; anything else is written as it arrives, and
// left out of the join. Every sink logs (once) when a frame did not fit its buffer. Used on
// the receiver's event-loop thread only.
#include "media/source/live/Live555Handles.h"
#include "rtsp/receiver/TimedTrackSink.h"

#include <cstdio>
#include <memory>
#include <string>

namespace gw::rtsp {

struct TrackSink {
  MediaSink* sink = nullptr;
  // The ffmpeg input format that reads the file ("matroska", "aac", …); empty when the file
  // is kept as received and cannot be joined.
  std::string joinFormat;
  // A timed track's result, complete once the sink has closed; null for the other kinds.
  std::shared_ptr<const TimedTrackOutcome> timed;
};

// How the file of a subsession ends: ".mkv" for the kinds written into Matroska.
std::string trackFileSuffix(MediaSubsession& subsession);

// Takes `file` (the sink closes it); never null for a valid file.
TrackSink createTrackSink(UsageEnvironment& env, MediaSubsession& subsession, FILE* file, SessionOrigin& origin,
                          unsigned bufferSize);

}  // namespace gw::rtsp
