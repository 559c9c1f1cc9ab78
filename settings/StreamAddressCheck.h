#pragma once
// The check of a camera's stream address as typed into a form: empty (the camera's own stream
// on its host and port), or an RTSP address with a host and without user information, which
// would otherwise be stored in the clear and sent beside the slot's own credentials.
#include <QString>

namespace gw {

// Which of a camera's addresses a field holds: the main stream's, or the sub stream's (the
// sentences name it).
enum class StreamField { Main, Sub };

// The sentence that says what is wrong with `text`, or an empty text when it may be stored.
QString streamAddressProblem(const QString& text, StreamField field = StreamField::Main);

}  // namespace gw
