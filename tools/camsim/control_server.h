// The control port: a small HTTP interface on the loopback address through which tests steer
// the cameras (motion, stream stop and start, how /stream.arm answers, dropping connections)
// and read how many clients each camera has. README.md lists the requests. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "camera.h"
#include "http_connection.h"
#include "port_listener.h"

namespace gw::camsim {

class ControlServer {
 public:
  // Listens on 127.0.0.1:port (0: any free port).
  static std::unique_ptr<ControlServer> open(int port, std::vector<std::unique_ptr<Camera>>& cameras,
                                             PortListener::OpenError* error, std::string* message);
  int port() const { return listener_->port(); }

 private:
  explicit ControlServer(std::vector<std::unique_ptr<Camera>>& cameras) : cameras_(cameras) {}
  void handle(HttpConnection& connection, const HttpRequest& request);
  void handleCamera(HttpConnection& connection, const HttpRequest& request, Camera& camera,
                    const std::string& action);

  std::vector<std::unique_ptr<Camera>>& cameras_;
  HttpConnectionSet connections_;
  std::unique_ptr<PortListener> listener_;
};

}  // namespace gw::camsim
