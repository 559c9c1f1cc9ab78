#pragma once
// The WS-Discovery messages of a camera search: the Probe for network video transmitters that
// is multicast to 239.255.255.250:3702, and the ProbeMatches a device sends back.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace gw::onvif {

constexpr quint16 kWsDiscoveryPort = 3702;
constexpr const char* kWsDiscoveryGroup = "239.255.255.250";

// Caps on what one reply may contribute.
constexpr int kMaxMatchesPerReply = 16;
constexpr int kMaxScopes = 32;
constexpr int kMaxXAddrs = 8;

struct ProbeMatch {
  QString endpoint;    // the endpoint reference's address, e.g. "urn:uuid:…": the device's identity
  QStringList types;   // e.g. "dn:NetworkVideoTransmitter"
  QStringList scopes;  // e.g. "onvif://www.onvif.org/name/Porch"
  QStringList xaddrs;  // the device service addresses, http(s) only
  QString relatesTo;   // the MessageID of the Probe this answers

  // The scope value under "onvif://www.onvif.org/<kind>/", percent-decoded ("" when absent).
  QString scopeValue(const QString& kind) const;
  bool isVideoTransmitter() const;
};

// A Probe for dn:NetworkVideoTransmitter with this message id ("urn:uuid:…").
QByteArray probeMessage(const QString& messageId);
// A fresh "urn:uuid:…" message id.
QString newMessageId();

// The matches of one reply datagram; nothing when it is not a well-formed ProbeMatches within
// the limits. Matches without an endpoint reference are dropped.
std::optional<QList<ProbeMatch>> parseProbeMatches(QByteArrayView datagram);

}  // namespace gw::onvif
