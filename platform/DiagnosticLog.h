#pragma once
// The diagnostic log: free-text lines for developers, timestamped, on standard error.
// Never hand it a password; hand every URL through redactUrl first.
#include <QString>

namespace gw {

// Writes one line "yyyy-MM-dd hh:mm:ss.zzz gridwatch[pid]: text" to standard error.
// Safe to call from any thread; lines from different threads never interleave.
void logLine(const QString& text);

// printf-style convenience (Qt's QString::asprintf rules: %s takes UTF-8 char*).
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Returns the URL with any user name and password removed ("rtsp://u:p@h:1/x" ->
// "rtsp://h:1/x"). Text that does not parse as a URL with an authority is returned with
// everything between "://" and the last "@" before the next "/" removed, so a malformed
// address never leaks its credentials either.
QString redactUrl(const QString& url);

// Text that is shown or logged with the credentials taken out: every URL in it loses its user
// name and password, and an Authorization header keeps only its scheme (a Basic value is the
// password in base64).
QString redactedText(const QString& text);

}  // namespace gw
