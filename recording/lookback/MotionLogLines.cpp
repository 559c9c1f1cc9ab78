#include "recording/lookback/MotionLogLines.h"

#include <QDateTime>

namespace gw {
namespace {

constexpr char kMotion[] = "Motion Detected at camera position:";

bool digits(QByteArrayView text, qsizetype at, int count, int& value) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool markerIn(const QString& marker, const QStringList& markers) {
  for (const QString& m : markers)
    if (!m.isEmpty() && marker.compare(m, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The entry's date, time and the start of its message ("dd-MM-yyyy hh:mm:ss M:message", M
// the AM/PM marker); false for a line that does not parse.
bool parseStamp(QByteArrayView line, const QStringList& am, const QStringList& pm, QDate& date, QTime& time,
                qsizetype& message) {
  if (line.size() < 22 || line[2] != '-' || line[5] != '-' || line[10] != ' ' || line[13] != ':' ||
      line[16] != ':' || line[19] != ' ')
    return false;
  int day, month, year, hour, minute, second;
  if (!digits(line, 0, 2, day) || !digits(line, 3, 2, month) || !digits(line, 6, 4, year) ||
      !digits(line, 11, 2, hour) || !digits(line, 14, 2, minute) || !digits(line, 17, 2, second))
    return false;
  const qsizetype colon = line.indexOf(':', 20);
  if (colon < 0 || colon - 20 > 32) return false;
  const QString marker = QString::fromUtf8(line.sliced(20, colon - 20));
  const bool isAm = markerIn(marker, am), isPm = markerIn(marker, pm);
  if (isAm == isPm || hour < 1 || hour > 12) return false;
  date = QDate(year, month, day);
  time = QTime(hour % 12 + (isPm ? 12 : 0), minute, second);
  message = colon + 1;
  return date.isValid() && time.isValid();
}

// The position of a motion message, 0 for another message, -1 for a motion message whose
// position does not parse.
int motionSlot(QByteArrayView message) {
  const QByteArrayView prefix(kMotion);
  if (!message.startsWith(prefix)) return 0;
  int slot = 0;
  qsizetype at = prefix.size();
  for (; at < message.size() && message[at] >= '0' && message[at] <= '9'; ++at) {
    if (at - prefix.size() >= 4) return -1;
    slot = slot * 10 + (message[at] - '0');
  }
  return at == prefix.size() || slot == 0 ? -1 : slot;
}

}  // namespace

void parseMotionLog(QByteArrayView bytes, const MotionLogQuery& query, const QStringList& am, const QStringList& pm,
                    MotionLogRead& out) {
  // A local time costs a look at the time zone: only lines of the days around the query are
  // turned into one (a day either side covers every offset).
  const QDate first = QDateTime::fromMSecsSinceEpoch(query.fromMs).date().addDays(-1);
  const QDate last = QDateTime::fromMSecsSinceEpoch(query.toMs).date().addDays(1);
  qsizetype at = 0;
  while (at < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', at);
    if (end < 0) end = bytes.size();
    QByteArrayView line = bytes.sliced(at, end - at);
    at = end + 1;
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) continue;  // the log begins with its entry's newline
    QDate date;
    QTime time;
    qsizetype message = 0;
    if (line.size() > kMotionLogMaxLine || !parseStamp(line, am, pm, date, time, message)) {
      ++out.unparsed;
      continue;
    }
    const int slot = motionSlot(line.sliced(message));
    if (slot < 0) {
      ++out.unparsed;
      continue;
    }
    if (slot == 0) continue;  // the watch started, stopped or failed: no motion
    if (!query.positions.contains(slot)) {
      ++out.otherCameras;
      continue;
    }
    if (date < first || date > last) continue;
    const qint64 atMs = QDateTime(date, time).toMSecsSinceEpoch();  // the log's times are local
    if (atMs < query.fromMs || atMs >= query.toMs) continue;
    if (int(out.events.size()) < kMotionLogMaxEvents) out.events.push_back({atMs, slot});
  }
}

}  // namespace gw
