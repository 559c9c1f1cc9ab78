#pragma once
// The ways the program receives an RTSP camera, for tests that every one of them must pass:
// libavformat alone, and the route every movie takes (LIVE555's client and RTP sources).
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "media/source/StreamOpener.h"

namespace gw::test {

struct RtspRoute {
  const char* name;
  std::shared_ptr<StreamOpener> (*opener)();
};

inline void PrintTo(const RtspRoute& route, std::ostream* out) { *out << route.name; }

inline std::vector<RtspRoute> rtspRoutes() {
  return {
      {"Ffmpeg", &StreamOpener::ffmpeg},
      {"Live555", &StreamOpener::route},
  };
}

}  // namespace gw::test
