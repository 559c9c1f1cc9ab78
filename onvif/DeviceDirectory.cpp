#include "onvif/DeviceDirectory.h"

namespace gw::onvif {

namespace {

FoundDevice deviceFrom(const QString& sourceIp, const ProbeMatch& match, int rank) {
  FoundDevice d;
  d.endpoint = match.endpoint;
  d.ip = sourceIp;
  d.xaddrs = match.xaddrs;
  d.name = match.scopeValue(QStringLiteral("name"));
  d.hardware = match.scopeValue(QStringLiteral("hardware"));
  d.location = match.scopeValue(QStringLiteral("location"));
  d.rank = rank;
  return d;
}

}  // namespace

QUrl FoundDevice::deviceService() const {
  for (const QString& x : xaddrs) {
    const QUrl url(x);
    if (url.host() == ip) return url;
  }
  return xaddrs.isEmpty() ? QUrl() : QUrl(xaddrs.first());
}

int DeviceDirectory::rankOf(const QString& sourceIp, const ProbeMatch& match, AnswerOrigin origin) {
  bool servesFromSource = false;
  for (const QString& x : match.xaddrs) servesFromSource = servesFromSource || QUrl(x).host() == sourceIp;
  return (servesFromSource ? 0 : 4) | (origin.onLink ? 0 : 2) | (origin.answersProbe ? 0 : 1);
}

bool DeviceDirectory::add(const QString& sourceIp, const ProbeMatch& match, AnswerOrigin origin) {
  // Some devices leave Types out of the match; an explicit other type is not a camera.
  if (!match.types.isEmpty() && !match.isVideoTransmitter()) return false;
  if (match.xaddrs.isEmpty()) return false;
  const int rank = rankOf(sourceIp, match, origin);
  for (FoundDevice& d : devices_) {
    if (d.endpoint != match.endpoint && d.ip != sourceIp) continue;
    if (rank < d.rank) {
      // A better answer for this entry (say, the camera itself after a stranger used its
      // address): its details replace the others; the addresses gathered so far stay.
      QStringList gathered = d.xaddrs;
      d = deviceFrom(sourceIp, match, rank);
      for (const QString& x : gathered)
        if (!d.xaddrs.contains(x) && d.xaddrs.size() < kMaxXAddrs) d.xaddrs.append(x);
      return true;
    }
    for (const QString& x : match.xaddrs)
      if (!d.xaddrs.contains(x) && d.xaddrs.size() < kMaxXAddrs) d.xaddrs.append(x);
    return true;
  }
  if (full()) {
    ++dropped_;
    // The worst-ranked entry, the latest among equals, makes room for a better one.
    auto worst = devices_.begin();
    for (auto it = devices_.begin(); it != devices_.end(); ++it)
      if (it->rank >= worst->rank) worst = it;
    if (worst->rank <= rank) return false;
    devices_.erase(worst);
  }
  devices_.push_back(deviceFrom(sourceIp, match, rank));
  return true;
}

}  // namespace gw::onvif
