/*
 * Passes each URL match through redactUrl, copies the text between matches unchanged, then hides
 * Authorization values in the joined result.
 */
#include "rtsp/common/RedactedText.h"

#include "platform/DiagnosticLog.h"

#include <QRegularExpression>

namespace gw::rtsp {

QString redactedText(const QString& text) {
  static const QRegularExpression url(QStringLiteral("[a-zA-Z][a-zA-Z0-9+.-]*://[^\\s'\"<>]+"));
  // Group 1 ends after the scheme word, so "Authorization: Basic abc" becomes "Authorization:
  // Basic (hidden)".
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
  out.replace(authorization, QStringLiteral("\\1 (hidden)"));
  return out;
}

}  // namespace gw::rtsp
