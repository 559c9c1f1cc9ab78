#include "recording/lookback/RecordingName.h"

namespace gw {

std::optional<RecordingName> parseRecordingName(const QString& fileName) {
  RecordingName name;
  if (fileName.endsWith(QLatin1String(".mkv"))) name.matroska = true;
  else if (!fileName.endsWith(QLatin1String(".mpg"))) return std::nullopt;
  const QStringView stem = QStringView(fileName).chopped(4);
  const qsizetype dash = stem.lastIndexOf(u'-');
  if (dash < 0) return std::nullopt;
  const QStringView digits = stem.mid(dash + 1);
  // The recorder writes the counter with "%d": no sign, no leading zero, at most ten digits.
  if (digits.isEmpty() || digits.size() > 10 || digits.front() == u'0') return std::nullopt;
  for (QChar c : digits)
    if (c < u'0' || c > u'9') return std::nullopt;
  bool ok = false;
  name.number = digits.toInt(&ok);
  if (!ok) return std::nullopt;
  name.camera = stem.left(dash).toString();
  return name;
}

}  // namespace gw
