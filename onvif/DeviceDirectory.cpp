/*
 * Merges discovery replies into a list of devices and picks the address on which to call each one.
 * A reply joins the first entry that shares its endpoint or its source IP; otherwise it becomes a
 * new entry.
 */
#include "onvif/DeviceDirectory.h"

namespace gw::onvif {

QUrl FoundDevice::deviceService() const {
  for (const QString& x : xaddrs) {
    const QUrl url(x);
    if (url.host() == ip) return url;
  }
  return xaddrs.isEmpty() ? QUrl() : QUrl(xaddrs.first());
}

bool DeviceDirectory::add(const QString& sourceIp, const ProbeMatch& match) {
  // Some devices leave Types out of the match; an explicit other type is not a camera.
  if (!match.types.isEmpty() && !match.isVideoTransmitter()) return false;
  if (match.xaddrs.isEmpty()) return false;
  for (FoundDevice& d : devices_) {
    if (d.endpoint != match.endpoint && d.ip != sourceIp) continue;
    for (const QString& x : match.xaddrs)
      if (!d.xaddrs.contains(x) && d.xaddrs.size() < kMaxXAddrs) d.xaddrs.append(x);
    return true;
  }
  // Tested only after the search, so a device already listed can still gain addresses when the
  // directory is full.
  if (full()) return false;
  FoundDevice d;
  d.endpoint = match.endpoint;
  d.ip = sourceIp;
  d.xaddrs = match.xaddrs;
  d.name = match.scopeValue(QStringLiteral("name"));
  d.hardware = match.scopeValue(QStringLiteral("hardware"));
  d.location = match.scopeValue(QStringLiteral("location"));
  devices_.push_back(d);
  return true;
}

}  // namespace gw::onvif
