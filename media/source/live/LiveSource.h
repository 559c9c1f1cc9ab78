#pragma once
// RTSP cameras received with LIVE555: its RTP sources complete a picture when the packet with
// the marker bit (the picture's last) arrives, so each picture reaches the decoder about one
// frame interval sooner than through libavformat, whose RTP layer drops the marker bit and whose
// parser only knows a picture ended when the next one begins. The RTSP client is LIVE555's,
// whose answers are read into a fixed buffer: a camera announcing a huge body gets an error, not
// memory. Each camera has a LIVE555 loop of its own (CameraLoop), which its movie's worker runs
// while it waits for the camera: the packets go from the connection to the decoder on one
// thread, as through libavformat. The worker decodes its pictures with libavcodec as from any
// other source.
#include <memory>
#include <string>

#include "media/source/StreamOpener.h"

namespace gw::live {

// Connects to `url` (no user information) with the access's transport (TCP preferred, RTP over
// UDP when the camera refuses it) and credentials (Basic and Digest, answered only after a
// challenge, never sent to another address a redirect names), and returns once PLAY was
// answered. Waits poll `interrupt`; a stop ends the wait at once. A stream whose picture codec
// (or sound) has no depacketizer here (those that have one: MPEG-4 Part 2, H.264, H.265, JPEG)
// is an Unsupported error: it needs libavformat instead. Worker thread.
Opened openLiveSource(const std::string& url, const StreamAccess& access, const AVIOInterruptCB& interrupt);

}  // namespace gw::live
