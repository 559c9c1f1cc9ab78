#include "recording/SafeFileName.h"

namespace gw {

QString safeFileName(const QString& name) {
  QString out = name;
  for (QChar& c : out)
    if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) c = u'_';
  // A leading dot would hide the file (and "." / ".." name folders).
  for (qsizetype i = 0; i < out.size() && out[i] == u'.'; ++i) out[i] = u'_';
  return out;
}

}  // namespace gw
