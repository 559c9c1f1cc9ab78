#pragma once
// The check of a camera's stream address as typed into a form: empty (the camera's own stream
// on its host and port), or an RTSP address with a host and without user information, which
// would otherwise be stored in the clear and sent beside the slot's own credentials.
#include <QString>

namespace gw {

// The sentence that says what is wrong with `text`, or an empty text when it may be stored.
QString streamAddressProblem(const QString& text);

}  // namespace gw
