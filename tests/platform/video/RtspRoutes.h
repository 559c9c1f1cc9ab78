#pragma once
// The ways the program receives an RTSP camera, for tests that every one of them must pass:
// libavformat alone, and LIVE555's client and RTP sources (the wall's).
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/video/StreamOpener.h"
#include "rtsp/live/LiveSource.h"

namespace gw::test {

struct RtspRoute {
  const char* name;
  std::shared_ptr<StreamOpener> (*opener)();
};

inline void PrintTo(const RtspRoute& route, std::ostream* out) { *out << route.name; }

inline std::vector<RtspRoute> rtspRoutes() {
  return {
      {"Ffmpeg", &StreamOpener::ffmpeg},
      {"Live555", &rtsp::liveOpener},
  };
}

}  // namespace gw::test
