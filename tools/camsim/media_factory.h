// The live presentation of one simulated camera, as served at /live_mpeg4.sdp: track 0 video
// (MPEG-4 Part 2, or H.264 on request) with the camera's name, a clock and the send-timestamp
// strip on every frame, track 1 AMR-NB audio (8 kHz, a tone). One pipeline per camera is
// shared by all its clients.
#pragma once

#include <gst/rtsp-server/rtsp-server.h>

#include <cstdint>
#include <string>

#include "glib_handles.h"

namespace gridwatch::camsim {

enum class VideoCodec { Mpeg4, H264 };

struct MediaSettings {
  std::string cameraName;
  int width = 640;
  int height = 480;
  int fps = 25;
  int bitrateKbps = 1000;
  VideoCodec codec = VideoCodec::Mpeg4;
  // A videotestsrc pattern name. "solid-color" (the default) fills the picture with
  // `background`, which costs the encoder least; "smpte" and the others draw test patterns.
  std::string pattern = "solid-color";
  std::uint32_t background = 0xff204060;  // ARGB
  int toneHz = 440;
};

// Whether `name` is a background pattern the video source knows.
bool isKnownPattern(const std::string& name);

GObjectPtr<GstRTSPMediaFactory> createMediaFactory(const MediaSettings& settings);

}  // namespace gridwatch::camsim
