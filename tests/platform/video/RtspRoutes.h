#pragma once
// The ways the program receives an RTSP camera, for tests that every one of them must pass:
// libavformat alone, and LIVE555's client and RTP sources (the wall's), where built.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/video/StreamOpener.h"
#ifdef GRIDWATCH_HAVE_LIVE555
#include "rtsp/live/LiveSource.h"
#endif

namespace gw::test {

struct RtspRoute {
  const char* name;
  std::shared_ptr<StreamOpener> (*opener)();
};

inline void PrintTo(const RtspRoute& route, std::ostream* out) { *out << route.name; }

inline std::vector<RtspRoute> rtspRoutes() {
  return {
      {"Ffmpeg", &StreamOpener::ffmpeg},
#ifdef GRIDWATCH_HAVE_LIVE555
      {"Live555", &rtsp::liveOpener},
#endif
  };
}

}  // namespace gw::test
