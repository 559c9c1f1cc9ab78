#pragma once
// The file sink of one subsession, chosen so that the file it writes is playable on its own:
// H.264 and H.265 in Annex B form with the SDP's parameter sets first, MPEG-4 video with its
// configuration first, AMR with its magic, AAC framed as ADTS, G.711 behind a .au header;
// anything else is written as it arrives. Every sink logs (once) when a frame did not fit its
// buffer. Used on the receiver's event-loop thread only.
#include "media/source/live/Live555Handles.h"

#include <cstdio>
#include <string>

namespace gw::rtsp {

struct TrackSink {
  FileSink* sink = nullptr;
  // The ffmpeg input format that reads the file ("h264", "aac", …); empty when the file is
  // kept as received and cannot be joined.
  std::string joinFormat;
};

// Takes `file` (the sink closes it); never null for a valid file.
TrackSink createTrackSink(UsageEnvironment& env, MediaSubsession& subsession, FILE* file, unsigned bufferSize);

}  // namespace gw::rtsp
