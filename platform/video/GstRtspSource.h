#pragma once
// An RTSP camera received through GStreamer's rtspsrc and its RTP depayloaders, the pictures
// decoded by libavcodec as from any other source. A depayloader completes a picture when the
// RTP packet with the marker bit (the picture's last) arrives, so each picture reaches the
// decoder about one frame interval sooner than through libavformat, whose RTP layer drops the
// marker bit and whose parser only knows a picture ended when the next one begins.
//
// Threads: open() and read() run on the movie's worker thread; GStreamer's own threads (the
// RTSP connection, one per received stream) hand complete pictures and sound frames over
// through a bounded queue under the source's mutex (see GstRtspSource.cpp).
#include <memory>
#include <string>

#include "platform/video/StreamOpener.h"
#include "platform/video/StreamSource.h"

namespace gw {

struct RtspReceiverOpen {
  std::unique_ptr<StreamSource> source;  // null when it did not open
  // The stream or this machine needs libavformat instead: no GStreamer RTSP plugins, or a
  // picture codec without a depayloader here (the pictures that have one: MPEG-4 Part 2,
  // H.264, H.265, JPEG).
  bool unsupported = false;
  // The camera turned the credentials down (or asked for some and had none).
  bool refused = false;
  std::string failure;  // why it did not open, from GStreamer (bounded, no credentials)
};

// Connects to `url` with the access's transport (TCP preferred: interleaved RTP, and RTP over
// UDP when that fails) and credentials (answering Basic and Digest challenges, never sent to
// another address the camera redirects to), and returns once the first picture has arrived.
// Every wait polls `interrupt`.
RtspReceiverOpen openRtspReceiver(const std::string& url, const StreamAccess& access,
                                  const AVIOInterruptCB& interrupt);

}  // namespace gw
