#pragma once
// A WS-Discovery search for network video transmitters: a Probe multicast on every IPv4
// interface that is up (again after 1 and 3 seconds, since UDP may lose it), and the
// ProbeMatches that come back, merged into a DeviceDirectory.
//
// Under a flood of answers (spoofed source addresses, invented endpoints) the search still
// keeps the cameras that matter: each source address is held to a few answers per second
// before anything is parsed (AnswerBudget), and the directory keeps the answers that look most
// like a camera on this network. When answers had to be dropped, incomplete() says so.
//
// Threads: run() blocks the thread that calls it (a worker, never the main thread) and is the
// only user of the socket and the directory while it runs; stop() may be called from any thread
// (an atomic flag, seen within one 50 ms poll). devices() is read after run() has returned.
#include "onvif/AnswerBudget.h"
#include "onvif/DeviceDirectory.h"

#include <atomic>
#include <chrono>

namespace gw::onvif {

// What the search window and the command line say when answers were dropped.
inline constexpr const char* kListIncompleteText = "More devices answered than can be listed; the list is incomplete";

class WsDiscovery {
 public:
  // Probes and listens until stop() or `limit`. False when no socket could be opened or no
  // Probe could be sent at all.
  bool run(std::chrono::milliseconds limit);
  void stop() { stop_.store(true); }
  const DeviceDirectory& devices() const { return directory_; }
  int datagramsRead() const { return budget_.parsed(); }
  // Some device that answered may be missing: answers found no room, were left unread under
  // the caps, or the system dropped datagrams before they could be read.
  bool incomplete() const { return directory_.dropped() > 0 || budget_.unread() > 0 || systemDropped_ > 0; }

 private:
  std::atomic<bool> stop_{false};
  DeviceDirectory directory_;
  AnswerBudget budget_;
  unsigned systemDropped_ = 0;
};

}  // namespace gw::onvif
