// A listening TCP port whose connections are told apart by their first request line: RTSP
// requests go to one handler, HTTP requests to another, so that one camera port answers
// both, as a real camera's HTTP port does. Runs on the main loop; every member is used on the
// main thread only.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "glib_handles.h"

namespace gw::camsim {

class PortListener {
 public:
  // Receives the accepted socket and every byte read from it so far.
  using Handoff = std::function<void(GObjectPtr<GSocket>, std::string received)>;

  enum class OpenError { None, AddressInUse, Other };

  // Binds host:port (port 0: the system picks one) and starts accepting. RTSP requests go to
  // `rtsp` (a connection that opens with one is closed when `rtsp` is empty), HTTP requests to
  // `http`.
  static std::unique_ptr<PortListener> open(const std::string& host, int port, Handoff rtsp,
                                            Handoff http, OpenError* error, std::string* message);
  ~PortListener();

  int port() const { return port_; }
  // Closes connections whose first line has not arrived yet.
  void dropPending();
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  struct Pending {
    GObjectPtr<GSocket> socket;
    std::string received;
    SourceHandle readWatch;
    SourceHandle timeout;
  };

  PortListener() = default;
  bool onIncoming();
  bool onPendingReadable(std::list<Pending>::iterator it);
  void finish(std::list<Pending>::iterator it, bool hand);

  GObjectPtr<GSocket> socket_;
  SourceHandle acceptWatch_;
  int port_ = 0;
  Handoff rtsp_;
  Handoff http_;
  std::list<Pending> pending_;
};

}  // namespace gw::camsim
