#pragma once
// The camera addresses, built by plain concatenation of the stored texts (nothing trimmed,
// validated or escaped). Credentials go in only when both user name and password are set.
#include <QString>

namespace gw {

class Utils {
 public:
  Utils() = delete;
  // "rtsp://" host ":" port "/live_mpeg4.sdp" — the live view's address, never with credentials.
  static QString getRtspFormatURL(const QString& host, const QString& port);
  // The same with "user:password@" before the host (recording, snapshots).
  static QString getRtspFormatURL(const QString& host, const QString& port, const QString& userName,
                                  const QString& password);
  // "http://" [user ":" password "@"] host ":" port "/stream.arm" — the motion event stream.
  static QString getHttpFormat(const QString& host, const QString& port, const QString& userName,
                               const QString& password);
};

}  // namespace gw
