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
  CamsimOnvifOptions() = default;
  CamsimOnvifOptions(const CamsimOnvifOptions&) = delete;
  CamsimOnvifOptions& operator=(const CamsimOnvifOptions&) = delete;
  ~CamsimOnvifOptions();
};

// --onvif, --onvif-port, --onvif-sub-base-port, --onvif-auth, --onvif-clock-offset,
// --onvif-model, --onvif-twice, --onvif-no-events, --onvif-grant-seconds; `options` must
// outlive the parse. The parser takes the group.
GOptionGroup* CamsimOnvifOptionGroup(CamsimOnvifOptions* options);

// Camera i (0-based) of the simulator: device and media services on host:(port + i), main
// profile rtsp://host:(basePort + i)/path, sub profile the same on subBasePort + i, the
// simulator's credentials and camera names; `encoding` names the codec ("MPEG4", "H264", …). Null when --onvif was not given (no error) or on
// failure (`error` set).
std::unique_ptr<OnvifResponder> StartCamsimOnvif(const CamsimOnvifOptions& options, int cameras,
                                                 const std::string& host, int basePort, const std::string& user,
                                                 const std::string& password, const std::string& namePrefix,
                                                 const std::string& path, const std::string& encoding,
                                                 std::string* error);

}  // namespace gw::camsim
