// The HTTP side of one camera: the motion-event stream at /stream.arm (Basic authentication,
// then a body that stays open: a byte 0 every second, a byte 1 at every motion event), a small
// page at /, 404 for anything else. Tests can make /stream.arm misbehave. Main thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "glib_handles.h"
#include "http_connection.h"

namespace gw::camsim {

// How /stream.arm answers requests with the right credentials.
struct ArmBehaviour {
  int status = 200;                      // 200 streams; anything else is answered as it is
  std::optional<std::size_t> closeAfter; // close a stream after this many body bytes
  bool hang = false;                     // read the request and never answer
};

class HttpEndpoint {
 public:
  // streamPath is the RTSP presentation's, as named on the page.
  HttpEndpoint(std::string cameraName, std::string user, std::string password,
               std::string streamPath);

  void accept(GObjectPtr<GSocket> socket, std::string received);
  void setArmBehaviour(const ArmBehaviour& behaviour) { behaviour_ = behaviour; }
  // Sends a byte 1 on every open stream; returns how many got it.
  std::size_t sendMotion();
  void closeAll() { connections_.closeAll(); }
  std::size_t connectionCount() const { return connections_.openCount(); }
  std::size_t streamCount();

 private:
  void handle(HttpConnection& connection, const HttpRequest& request);
  void sendByte(HttpConnection& connection, char byte);

  std::string name_;
  std::string user_;
  std::string password_;
  std::string streamPath_;
  ArmBehaviour behaviour_;
  HttpConnectionSet connections_;
  SourceHandle keepAlive_;
};

}  // namespace gw::camsim
