#pragma once
// Text that is shown or logged with the credentials taken out: every URL loses its user name
// and password, and an Authorization header keeps only its scheme (a Basic value is the
// password in base64).
#include <QString>

namespace gw::rtsp {

QString redactedText(const QString& text);

}  // namespace gw::rtsp
