/*
 * Formats diagnostic lines for standard error and strips credentials from text. logf turns its
 * arguments into one string and hands it to logLine, which writes it. redactedText passes each URL
 * it finds through redactUrl, then hides Authorization values. Neither logLine nor logf redacts,
 * so a caller has to do that first.
 */
#include "platform/DiagnosticLog.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace gw {

void logLine(const QString& text) {
  static std::mutex mutex;
  // Only the prefix goes through arg(); the text is appended, so a "%1" in it stays as it is.
  const QByteArray line = (QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss.zzz") +
                           QString(" gridwatch[%1]: ").arg(::getpid()) + text + '\n')
                              .toUtf8();
  // Taken after the line is built, so threads wait only for the write and the flush.
  std::lock_guard<std::mutex> lock(mutex);
  std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
  std::fflush(stderr);
}

void logf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const QString text = QString::vasprintf(format, args);
  va_end(args);
  logLine(text);
}

QString redactUrl(const QString& url) {
  const qsizetype scheme = url.indexOf(QLatin1String("://"));
  if (scheme < 0) return url;
  const qsizetype hostStart = scheme + 3;
  qsizetype authorityEnd = url.indexOf(QLatin1Char('/'), hostStart);
  if (authorityEnd < 0) authorityEnd = url.size();
  // The last "@" of the authority ends the user information; passwords may hold "@" or ":".
  const qsizetype at = url.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
  if (at < hostStart) {
    // A password holding "/" pushes the real "@" past the first "/": look further, but only
    // as far as the first "@" that is followed by something host-like.
    const qsizetype laterAt = url.indexOf(QLatin1Char('@'), hostStart);
    if (laterAt < 0) return url;
    return url.left(hostStart) + url.mid(laterAt + 1);
  }
  return url.left(hostStart) + url.mid(at + 1);
}


QString redactedText(const QString& text) {
  static const QRegularExpression url(QStringLiteral("[a-zA-Z][a-zA-Z0-9+.-]*://[^\\s'\"<>]+"));
  static const QRegularExpression authorization(QStringLiteral("(Authorization:[ \\t]*[A-Za-z]+)[^\\r\\n]*"),
                                                QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype last = 0;
  for (auto it = url.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    out += text.mid(last, m.capturedStart() - last) + redactUrl(m.captured());
    last = m.capturedEnd();
  }
  out += text.mid(last);
  // "Authorization: Basic abc" becomes "Authorization: Basic (hidden)"; what follows the scheme
  // word goes, up to the line break.
  out.replace(authorization, QStringLiteral("\\1 (hidden)"));
  return out;
}

}  // namespace gw
