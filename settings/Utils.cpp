/*
 * Joins host, port and optional credentials into the camera's RTSP and HTTP addresses, with one
 * shared helper for the credentials and another for the host.
 */
#include "settings/Utils.h"

namespace gw {

static QString credentials(const QString& userName, const QString& password) {
  if (userName.isEmpty() || password.isEmpty()) return QString("");
  return userName + QLatin1Char(':') + password + QLatin1Char('@');
}

// An IPv6 address stands in brackets inside an address, so that its colons are not read as
// the port's.
static QString urlHost(const QString& host) {
  // A host without a colon needs no brackets, and one that already starts with a bracket must not
  // get a second pair: "fe80::1" becomes "[fe80::1]", while "[fe80::1]" stays as it is.
  if (!host.contains(QLatin1Char(':')) || host.startsWith(QLatin1Char('['))) return host;
  return QLatin1Char('[') + host + QLatin1Char(']');
}

QString Utils::getRtspFormatURL(const QString& host, const QString& port) {
  return QStringLiteral("rtsp://") + urlHost(host) + QLatin1Char(':') + port + QStringLiteral("/live_mpeg4.sdp");
}

QString Utils::getRtspFormatURL(const QString& host, const QString& port, const QString& userName,
                                const QString& password) {
  return QStringLiteral("rtsp://") + credentials(userName, password) + urlHost(host) + QLatin1Char(':') + port +
         QStringLiteral("/live_mpeg4.sdp");
}

QString Utils::getHttpFormat(const QString& host, const QString& port, const QString& userName,
                             const QString& password) {
  return QStringLiteral("http://") + credentials(userName, password) + urlHost(host) + QLatin1Char(':') + port +
         QStringLiteral("/stream.arm");
}

}  // namespace gw
