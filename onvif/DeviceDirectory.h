#pragma once
// The devices a WS-Discovery search has found, merged: one entry per endpoint reference and per
// IP address (a device that answers twice, or on two addresses of one interface, stays one
// entry; later answers add service addresses).
//
// The number of devices is capped so that a flood of invented endpoints cannot grow it without
// end, and the cap goes to the answers that look most like a camera on this network, so that a
// flood cannot fill it before a real camera is kept. An answer ranks lower for each of: its
// source address is not the host of any of its service addresses (last of all: nothing at that
// address answered), it came from outside the networks the Probe left by, it does not answer
// this search's Probe. Among equals the first answer wins; a better-ranked answer takes the
// place of the worst-ranked (and latest) entry once the directory is full, and the details of
// an entry are those of its best-ranked answer. Every answer that found no room is counted.
#include "onvif/WsDiscoveryMessages.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace gw::onvif {

struct FoundDevice {
  QString endpoint;  // the endpoint reference address
  QString ip;        // the address the reply came from
  QStringList xaddrs;
  QString name;      // from the "name" scope
  QString hardware;  // from the "hardware" scope: usually the model
  QString location;  // from the "location" scope
  int rank = 0;      // 0 for an answer that looks like a camera here in every way; larger is worse

  // The device service to call: the first address on the host the reply came from, else the
  // first address at all (a device behind a relay may name another host).
  QUrl deviceService() const;
};

// What the search knows of an answer beside its source address.
struct AnswerOrigin {
  bool onLink = true;        // from the network of an interface the Probe left by
  bool answersProbe = true;  // its RelatesTo names the search's own Probe
};

class DeviceDirectory {
 public:
  static constexpr std::size_t kMaxDevices = 256;

  // Takes one match that arrived from `sourceIp`; false when it was dropped (not a video
  // transmitter, no service address, or no room for it).
  bool add(const QString& sourceIp, const ProbeMatch& match, AnswerOrigin origin = {});
  const std::vector<FoundDevice>& devices() const { return devices_; }
  bool full() const { return devices_.size() >= kMaxDevices; }
  // Devices that answered and are not listed: refused for room, or put out by better ones.
  std::size_t dropped() const { return dropped_; }

  // The rank of an answer (see above): bit 2 the source is not a service host, bit 1 off the
  // Probe's networks, bit 0 not an answer to this Probe.
  static int rankOf(const QString& sourceIp, const ProbeMatch& match, AnswerOrigin origin);

 private:
  std::vector<FoundDevice> devices_;
  std::size_t dropped_ = 0;
};

}  // namespace gw::onvif
