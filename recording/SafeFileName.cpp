#include "recording/SafeFileName.h"

namespace gw {

namespace {

// Room kept after the camera's part by safeFileName: "-" + 20 characters of a 64-bit number
// + an extension of up to 11 bytes.
constexpr int kSuffixRoom = 32;

int utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The longest start of `text` whose UTF-8 form takes at most `maxBytes` bytes; never splits
// a character (a surrogate pair counts as the one character it is).
QString cutToUtf8Bytes(const QString& text, int maxBytes) {
  int bytes = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
    // An unpaired surrogate is written as U+FFFD (3 bytes).
    const int length = pair ? 4 : (text[i].isSurrogate() ? 3 : utf8Length(c));
    if (bytes + length > maxBytes) break;
    bytes += length;
    i += pair ? 2 : 1;
  }
  return text.left(i);
}

QString withoutUnsafeCharacters(const QString& name) {
  QString out = name;
  for (QChar& c : out)
    if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) c = u'_';
  // A leading dot would hide the file (and "." / ".." name folders).
  for (qsizetype i = 0; i < out.size() && out[i] == u'.'; ++i) out[i] = u'_';
  return out;
}

}  // namespace

QString safeFileName(const QString& name) {
  return cutToUtf8Bytes(withoutUnsafeCharacters(name), kMaxFileNameBytes - kSuffixRoom);
}

QString fileNameForCamera(const QString& cameraName, qint64 counter, const QString& extension) {
  const QString suffix = QLatin1Char('-') + QString::number(counter) + extension;
  const int room = kMaxFileNameBytes - int(suffix.toUtf8().size());
  return cutToUtf8Bytes(withoutUnsafeCharacters(cameraName), qMax(room, 0)) + suffix;
}

}  // namespace gw
