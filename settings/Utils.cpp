#include "settings/Utils.h"

namespace gw {

static QString credentials(const QString& userName, const QString& password) {
  if (userName.isEmpty() || password.isEmpty()) return QString("");
  return userName + QLatin1Char(':') + password + QLatin1Char('@');
}

QString Utils::getRtspFormatURL(const QString& host, const QString& port) {
  return QStringLiteral("rtsp://") + host + QLatin1Char(':') + port + QStringLiteral("/live_mpeg4.sdp");
}

QString Utils::getRtspFormatURL(const QString& host, const QString& port, const QString& userName,
                                const QString& password) {
  return QStringLiteral("rtsp://") + credentials(userName, password) + host + QLatin1Char(':') + port +
         QStringLiteral("/live_mpeg4.sdp");
}

QString Utils::getHttpFormat(const QString& host, const QString& port, const QString& userName,
                             const QString& password) {
  return QStringLiteral("http://") + credentials(userName, password) + host + QLatin1Char(':') + port +
         QStringLiteral("/stream.arm");
}

}  // namespace gw
