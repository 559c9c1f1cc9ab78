#pragma once
// The devices a WS-Discovery search has found, merged: one entry per endpoint reference and per
// IP address (a device that answers twice, or on two addresses of one interface, stays one
// entry; the first reply's details win, later ones only add service addresses). The number of
// devices is capped so that a flood of invented endpoints cannot grow it without end.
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

  // The device service to call: the first address on the host the reply came from, else the
  // first address at all (a device behind a relay may name another host).
  QUrl deviceService() const;
};

class DeviceDirectory {
 public:
  static constexpr std::size_t kMaxDevices = 256;

  // Takes one match that arrived from `sourceIp`; false when it was dropped (not a video
  // transmitter, no service address, or the directory is full).
  bool add(const QString& sourceIp, const ProbeMatch& match);
  const std::vector<FoundDevice>& devices() const { return devices_; }
  bool full() const { return devices_.size() >= kMaxDevices; }

 private:
  std::vector<FoundDevice> devices_;
};

}  // namespace gw::onvif
