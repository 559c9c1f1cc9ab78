#pragma once
// A WS-Discovery search for network video transmitters: a Probe multicast on every IPv4
// interface that is up (again after 1 and 3 seconds, since UDP may lose it), and the
// ProbeMatches that come back, merged into a DeviceDirectory.
//
// Threads: run() blocks the thread that calls it (a worker, never the main thread) and is the
// only user of the socket and the directory while it runs; stop() may be called from any thread
// (an atomic flag, seen within one 50 ms poll). devices() is read after run() has returned.
#include "onvif/DeviceDirectory.h"

#include <atomic>
#include <chrono>

namespace gw::onvif {

class WsDiscovery {
 public:
  // Caps on one search's work under a flood of replies.
  static constexpr int kMaxDatagrams = 20000;

  // Probes and listens until stop() or `limit`. False when no socket could be opened or no
  // Probe could be sent at all.
  bool run(std::chrono::milliseconds limit);
  void stop() { stop_.store(true); }
  const DeviceDirectory& devices() const { return directory_; }
  int datagramsRead() const { return datagrams_; }

 private:
  std::atomic<bool> stop_{false};
  DeviceDirectory directory_;
  int datagrams_ = 0;
};

}  // namespace gw::onvif
