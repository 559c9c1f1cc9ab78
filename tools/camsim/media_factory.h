// The live presentation of one simulated camera, as served at /live_mpeg4.sdp (or --path):
// track 0 video (MPEG-4 Part 2 by default; H.264, H.265 or Motion JPEG on request) with the
// camera's name, a clock and the send-timestamp strip on every frame, track 1 audio (AMR-NB
// by default; AAC, G.711 µ-law or A-law, Opus, or no audio track). One pipeline per camera is
// shared by all its clients.
#pragma once

#include <gst/rtsp-server/rtsp-server.h>

#include <cstdint>
#include <string>

#include "glib_handles.h"
#include "scene.h"

namespace gw::camsim {

// None: a sound-only stream (an intercom, a microphone), its sound the only track.
enum class VideoCodec { Mpeg4, H264, H265, Mjpeg, None };
enum class AudioCodec { Amr, Aac, Pcmu, Pcma, Opus, None };
// Which RTP transports SETUP accepts; the other is refused with 461, as a camera does.
enum class Transport { Both, Tcp, Udp };

struct MediaSettings {
  std::string cameraName;
  int width = 640;
  int height = 480;
  int fps = 25;
  int bitrateKbps = 1000;
  VideoCodec codec = VideoCodec::Mpeg4;
  AudioCodec audio = AudioCodec::Amr;
  Transport transport = Transport::Both;
  int gop = 0;  // frames from one key frame to the next; 0: one second (fps)
  // B-frames between the reference frames (H.264 and H.265 only): pictures leave the encoder
  // in another order than they are shown, as many cameras' main streams do.
  int bframes = 0;
  // The stream ends (end of stream: RTCP BYE to every client) this many seconds after the
  // media was made for its first client, as a server looping a file does; 0: never.
  int endAfterSeconds = 0;
  // A videotestsrc pattern name. "solid-color" (the default) fills the picture with
  // `background`, which costs the encoder least; "smpte" and the others draw test patterns.
  std::string pattern = "solid-color";
  std::uint32_t background = 0xff204060;  // ARGB
  // Where the send-timestamp strip goes; at the top, the name and clock move to the bottom.
  bool stampAtTop = false;
  int toneHz = 440;
  SceneSettings scene;  // a still scene, noise, and what the control port makes happen in it
};

// Whether `name` is a background pattern the video source knows.
bool isKnownPattern(const std::string& name);

GObjectPtr<GstRTSPMediaFactory> createMediaFactory(const MediaSettings& settings);

}  // namespace gw::camsim
