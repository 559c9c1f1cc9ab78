/*
 * Turns the texts a slot stores for its motion alarm into typed values and back. Each reader
 * accepts any text and falls back to a default, so callers have no error to handle, and each
 * writer gives a text that its reader turns back into the same value. The mask keeps one 32-bit
 * word per grid row, which the cell methods and the text form share. The functions at the end
 * fetch a slot's text through Common and pass it to these readers.
 */
#include "settings/MotionSettings.h"

#include "settings/Common.h"

namespace gw {

MotionSourceChoice motionSourceChoiceFrom(const QString& stored) {
  // Blanks and letter case don't matter: " ONVIF " reads as Onvif.
  const QString s = stored.trimmed().toLower();
  if (s == u"stream") return MotionSourceChoice::Stream;
  if (s == u"onvif") return MotionSourceChoice::Onvif;
  if (s == u"picture") return MotionSourceChoice::Picture;
  return MotionSourceChoice::Automatic;
}

QString motionSourceChoiceText(MotionSourceChoice choice) {
  switch (choice) {
    case MotionSourceChoice::Stream: return QStringLiteral("stream");
    case MotionSourceChoice::Onvif: return QStringLiteral("onvif");
    case MotionSourceChoice::Picture: return QStringLiteral("picture");
    case MotionSourceChoice::Automatic: break;
  }
  // Automatic is stored as empty text, which motionSourceChoiceFrom reads back as Automatic.
  return QString();
}

MotionSensitivity motionSensitivityFrom(const QString& stored) {
  const QString s = stored.trimmed().toLower();
  if (s == u"low") return MotionSensitivity::Low;
  if (s == u"high") return MotionSensitivity::High;
  return MotionSensitivity::Medium;
}

QString motionSensitivityText(MotionSensitivity sensitivity) {
  switch (sensitivity) {
    case MotionSensitivity::Low: return QStringLiteral("low");
    case MotionSensitivity::High: return QStringLiteral("high");
    case MotionSensitivity::Medium: break;
  }
  // Medium is written out as a word, unlike the automatic source, which is stored empty.
  return QStringLiteral("medium");
}

bool MotionMask::ignored(int column, int row) const {
  // The range check must come before the shift: shifting a 32-bit value by 32 or more, or by a
  // negative count, is undefined.
  if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return false;
  return rows_[size_t(row)] & (0x80000000u >> column);
}

void MotionMask::setIgnored(int column, int row, bool ignore) {
  if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return;
  const quint32 bit = 0x80000000u >> column;
  rows_[size_t(row)] = ignore ? rows_[size_t(row)] | bit : rows_[size_t(row)] & ~bit;
}

bool MotionMask::isEmpty() const { return ignoredCount() == 0; }

int MotionMask::ignoredCount() const {
  int n = 0;
  for (quint32 r : rows_) n += __builtin_popcount(r);
  return n;
}

QString MotionMask::text() const {
  if (isEmpty()) return QString();
  QString out;
  // Zero padding keeps each row eight digits wide, which fromText needs to find the rows: a row
  // with just its rightmost cell ignored is "00000001", with just its leftmost "80000000".
  for (quint32 r : rows_) out += QStringLiteral("%1").arg(r, 8, 16, QLatin1Char('0'));
  return out;
}

MotionMask MotionMask::fromText(const QString& stored) {
  MotionMask mask;
  const QString s = stored.trimmed();
  // 18 rows of 8 digits make 144 characters; any other length reads as no mask.
  if (s.size() != kRows * 8) return mask;
  for (int row = 0; row < kRows; ++row) {
    bool ok = false;
    const quint32 bits = s.mid(row * 8, 8).toUInt(&ok, 16);
    // One unreadable row drops the whole mask, including the rows already filled in.
    if (!ok) return MotionMask{};
    mask.rows_[size_t(row)] = bits;
  }
  return mask;
}

MotionSourceChoice motionSourceChoiceForCamIndex(int n) { return motionSourceChoiceFrom(Common::getMotionSourceForCamIndex(n)); }
MotionSensitivity motionSensitivityForCamIndex(int n) {
  return motionSensitivityFrom(Common::getMotionSensitivityForCamIndex(n));
}
MotionMask motionMaskForCamIndex(int n) { return MotionMask::fromText(Common::getMotionMaskForCamIndex(n)); }

}  // namespace gw
