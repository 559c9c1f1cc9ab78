/*
 * Scans the number at the start of a text by hand, so trailing characters are ignored and text
 * without a number gives 0 instead of an error.
 */
#include "settings/PreferencesText.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace gw {

static bool isBlank(QChar c) { return c.isSpace(); }

int32_t leadingInt32(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t value = 0;
  // The limit is a magnitude: 2147483648 for negative numbers, one more than for positive ones,
  // which fits because the arithmetic is 64-bit.
  const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                 : int64_t(std::numeric_limits<int32_t>::max());
  bool clamped = false;
  for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    // Once clamped, further digits are passed over without arithmetic, so the value cannot
    // overflow however long the text is.
    if (clamped) continue;
    value = value * 10 + (text[i].unicode() - u'0');
    if (value >= limit) {
      value = limit;
      clamped = true;
    }
  }
  return int32_t(negative ? -value : value);
}

// "-5" gives 0 and "70000" gives 65535.
int leadingPort(const QString& text) { return std::clamp(leadingInt32(text), 0, 65535); }

double leadingDouble(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && isBlank(text[i])) ++i;
  const qsizetype start = i;
  auto digits = [&] {
    const qsizetype from = i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') ++i;
    return i - from;
  };
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  qsizetype mantissa = digits();
  if (i < n && text[i] == u'.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return 0.0;
  qsizetype end = i;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    // An exponent counts only when digits follow it: "2e+" converts just the "2".
    if (digits() > 0) end = i;
  }
  bool ok = false;
  const double value = QLocale::c().toDouble(QStringView(text).mid(start, end - start), &ok);
  return ok ? value : 0.0;
}

}  // namespace gw
