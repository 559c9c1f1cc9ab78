/*
 * Replaces line-breaking characters with spaces and drops control and bidirectional characters,
 * one code point at a time.
 */
#include "platform/DisplayText.h"

#include <QList>

namespace gw {

namespace {

bool isBidiControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool breaksTheLine(char32_t c) {
  return c == u'\t' || c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

QString displayText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const uint c : text.toUcs4()) {
    // Tested first because tabs and newlines are control characters too and would be dropped: a
    // tab between A and B becomes a space, CR LF two spaces.
    if (breaksTheLine(c)) {
      out += QLatin1Char(' ');
    } else if (QChar::category(c) == QChar::Other_Control || isBidiControl(c)) {
      continue;
    } else {
      const char32_t one = c;
      out += QString::fromUcs4(&one, 1);
    }
  }
  return out;
}

}  // namespace gw
