// The RTSP server of one camera: gst-rtsp-server with clients that also accept the track
// names other RTSP clients use in SETUP ("trackID=N"), and a query after the presentation
// path, as a camera does.
#pragma once

#include <gst/rtsp-server/rtsp-server.h>

#include "glib_handles.h"

namespace gw::camsim {

GObjectPtr<GstRTSPServer> createRtspServer();

}  // namespace gw::camsim
