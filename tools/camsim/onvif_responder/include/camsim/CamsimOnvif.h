// The --onvif options of gridwatch-camsim and the responder they start for its cameras.
#pragma once

#include <glib.h>

#include <memory>
#include <string>

#include "camsim/OnvifResponder.h"

namespace gw::camsim {

// Values of the option group; the strings belong to GLib's parser and are freed here.
struct CamsimOnvifOptions {
  gboolean enabled = FALSE;
  int port = 0;          // 0: the cameras' base port + 100
  int subBasePort = 0;   // 0: the sub profile points at the main stream
  gchar* auth = nullptr;
  int clockOffset = 0;
  gchar* model = nullptr;
  gboolean twice = FALSE;
  gboolean noEvents = FALSE;
  int grantSeconds = 60;
  int answerDelayMs = 0;
  CamsimOnvifOptions() = default;
  CamsimOnvifOptions(const CamsimOnvifOptions&) = delete;
  CamsimOnvifOptions& operator=(const CamsimOnvifOptions&) = delete;
  ~CamsimOnvifOptions();
};

// --onvif, --onvif-port, --onvif-sub-base-port, --onvif-auth, --onvif-clock-offset,
// --onvif-model, --onvif-twice, --onvif-no-events, --onvif-grant-seconds, --onvif-answer-delay;
// `options` must outlive the parse. The parser takes the group.
GOptionGroup* CamsimOnvifOptionGroup(CamsimOnvifOptions* options);

// What the simulator's cameras serve, as the profiles describe it: the main stream's path,
// size and codec ("MPEG4", "H264", …), and the sub stream's when it serves one (subPath empty:
// none; then the sub profile says 320 x 240 and points at --onvif-sub-base-port, or the main
// stream).
struct CamsimOnvifStreams {
  std::string path;
  int width = 640;
  int height = 480;
  std::string encoding = "MPEG4";
  std::string subPath{};
  int subWidth = 320;
  int subHeight = 240;
  std::string subEncoding{};
};

// Camera i (0-based) of the simulator: device and media services on host:(port + i), main
// profile rtsp://host:(basePort + i)/path, sub profile the sub path on the same port, or the
// main path on subBasePort + i; the simulator's credentials and camera names. Null when
// --onvif was not given (no error) or on failure (`error` set).
std::unique_ptr<OnvifResponder> StartCamsimOnvif(const CamsimOnvifOptions& options, int cameras,
                                                 const std::string& host, int basePort, const std::string& user,
                                                 const std::string& password, const std::string& namePrefix,
                                                 const CamsimOnvifStreams& streams, std::string* error);

}  // namespace gw::camsim
