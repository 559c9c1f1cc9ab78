// Command line of gridwatch-camsim. Parsed with GLib's option parser; a module that brings
// options of its own adds a GOptionGroup through `extraGroups` (see main.cpp).
#pragma once

#include <glib.h>

#include <string>
#include <vector>

#include "camera.h"
#include "media_factory.h"

namespace gw::camsim {

struct Options {
  int cameras = 1;
  std::string host = "127.0.0.1";
  int basePort = 8554;
  std::string user = "admin";
  std::string password = "admin";
  RtspAuth rtspAuth = RtspAuth::Off;
  int width = 640;
  int height = 480;
  int fps = 25;
  int bitrateKbps = 1000;
  VideoCodec codec = VideoCodec::Mpeg4;
  AudioCodec audio = AudioCodec::Amr;
  Transport transport = Transport::Both;
  int gop = 0;                         // 0: a key frame every second
  int bframes = 0;                     // --bframes (H.264, H.265)
  int endAfterSeconds = 0;             // --end-after; 0: the stream never ends
  std::string path = "live_mpeg4.sdp";  // after "rtsp://host:port/", a query allowed
  std::string pattern = "solid-color";
  bool stampAtTop = false;  // --stamp-at top
  bool stillScene = false;  // --scene still
  double noise = -1;        // --noise; -1: 3 for a still scene, none otherwise
  int crossingMs = 2000;
  std::string namePrefix = "Camera";
  int controlPort = -1;  // -1: no control port; 0: any free port
  // A second, smaller presentation per camera beside the main one, as most cameras serve
  // (--sub-size): none while subWidth is 0. Its codec and sound are the main stream's unless
  // given; its frame rate too unless the size names one.
  int subWidth = 0;
  int subHeight = 0;
  int subFps = 0;
  VideoCodec subCodec = VideoCodec::Mpeg4;
  AudioCodec subAudio = AudioCodec::Amr;
  std::string subPath = "sub";
};

// Parses argv into `options`. Groups in `extraGroups` are handed to the parser (which takes
// them over). Returns false with a message in `error` on a bad command line.
bool parseOptions(int argc, char** argv, Options& options, std::vector<GOptionGroup*> extraGroups,
                  std::string& error);

}  // namespace gw::camsim
