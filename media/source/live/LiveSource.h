#pragma once
// RTSP cameras received with LIVE555: its RTP sources complete a picture when the packet with
// the marker bit (the picture's last) arrives, so each picture reaches the decoder about one
// frame interval sooner than through libavformat, whose RTP layer drops the marker bit and whose
// parser only knows a picture ended when the next one begins. The RTSP client is LIVE555's,
// whose answers are read into a fixed buffer: a camera announcing a huge body gets an error, not
// memory. All cameras share one event-loop thread (LiveLoop); each movie's worker decodes its
// pictures with libavcodec as from any other source.
#include <memory>
#include <string>

#include "media/source/StreamOpener.h"

namespace gw::live {

struct LiveOpen {
  std::unique_ptr<StreamSource> source;  // null when it did not open
  // The stream needs libavformat instead: its picture codec has no depacketizer here (those
  // that have one: MPEG-4 Part 2, H.264, H.265, JPEG).
  bool unsupported = false;
  bool refused = false;  // the camera turned the credentials down (or asked for some and had none)
  bool unanswered = false;  // nothing answered at the camera's address
  bool notFound = false;    // the camera's host name has no address
  bool descriptionTooLong = false;  // the camera's SDP is longer than the route reads (LongAnswers.h)
  std::string failure;   // why it did not open (bounded, no credentials)
};

// Connects to `url` (no user information) with the access's transport (TCP preferred, RTP over
// UDP when the camera refuses it) and credentials (Basic and Digest, answered only after a
// challenge, never sent to another address a redirect names), and returns once PLAY was
// answered. Waits poll `interrupt`; a stop ends the wait at once. Worker thread.
LiveOpen openLiveSource(const std::string& url, const StreamAccess& access, const AVIOInterruptCB& interrupt);


}  // namespace gw::live
