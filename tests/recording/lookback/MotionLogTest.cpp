// The motion log read back: which lines are a camera's motion events, which are counted as
// other cameras' or as unreadable, and a log with junk read in the background.
#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "recording/lookback/MotionLog.h"

namespace gw {
namespace {

qint64 local(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toMSecsSinceEpoch();
}

MotionLogQuery dayOf(int y, int mo, int d, QSet<int> positions) {
  MotionLogQuery q;
  q.positions = std::move(positions);
  q.fromMs = local(y, mo, d, 0, 0, 0);
  q.toMs = QDateTime(QDate(y, mo, d).addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
  return q;
}

TEST(MotionLogLines, TellsEventsOtherCamerasAndUnreadableLines) {
  const struct {
    const char* line;
    qint64 event;  // -1: none
    int other, unparsed;
  } cases[] = {
      {"05-03-2011 02:07:09 PM:Motion Detected at camera position:3", local(2011, 3, 5, 14, 7, 9), 0, 0},
      {"05-03-2011 12:00:01 AM:Motion Detected at camera position:3", local(2011, 3, 5, 0, 0, 1), 0, 0},
      {"05-03-2011 12:30:00 PM:Motion Detected at camera position:3", local(2011, 3, 5, 12, 30, 0), 0, 0},
      // A source named after the position (motion from other sources) is the same event.
      {"05-03-2011 11:59:59 am:Motion Detected at camera position:3 (motion in the picture)",
       local(2011, 3, 5, 11, 59, 59), 0, 0},
      {"05-03-2011 02:07:09 PM:Motion Detected at camera position:2", -1, 1, 0},
      {"05-03-2011 02:07:09 PM:Motion Detected at camera position:31", -1, 1, 0},
      {"05-03-2011 02:07:10 PM:Motion Detection has been started for camera position:3", -1, 0, 0},
      {"06-03-2011 02:07:09 PM:Motion Detected at camera position:3", -1, 0, 0},  // another day
      {"05-03-2011 02:07:09 XM:Motion Detected at camera position:3", -1, 0, 1},
      {"05-03-2011 13:07:09 PM:Motion Detected at camera position:3", -1, 0, 1},
      {"31-02-2011 02:07:09 PM:Motion Detected at camera position:3", -1, 0, 1},
      {"05-03-2011 02:07:09 PM:Motion Detected at camera position:x", -1, 0, 1},
      {"\x01\xff\xfe binary junk \x00 of no kind", -1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    MotionLogRead out;
    const QByteArray bytes = QByteArray("\n") + c.line;
    parseMotionLog(bytes, dayOf(2011, 3, 5, {3}), {"AM"}, {"PM"}, out);
    ASSERT_EQ(out.events.size(), c.event < 0 ? 0u : 1u);
    if (c.event >= 0) {
      EXPECT_EQ(out.events[0].atMs, c.event);
      EXPECT_EQ(out.events[0].slot, 3);
    }
    EXPECT_EQ(out.otherCameras, c.other);
    EXPECT_EQ(out.unparsed, c.unparsed);
  }
  // A line longer than any entry is junk, however it begins.
  MotionLogRead out;
  parseMotionLog(QByteArray("05-03-2011 02:07:09 PM:Motion Detected at camera position:3 ") + QByteArray(2000, 'x'),
                 dayOf(2011, 3, 5, {3}), {"AM"}, {"PM"}, out);
  EXPECT_EQ(out.events.size(), 0u);
  EXPECT_EQ(out.unparsed, 1);
}

TEST(MotionLogReader, ReadsAMixedLogInTheBackgroundAndSaysWhenThereIsNone) {
  QTemporaryDir dir;
  const QString path = dir.filePath("MotionDetectionLog.txt");
  MotionLogReader reader(path);
  QSignalSpy read(&reader, &MotionLogReader::read);
  reader.request(dayOf(2011, 3, 5, {1}));
  ASSERT_TRUE(read.wait(10000));
  EXPECT_TRUE(read.last().at(0).value<MotionLogRead>().missing);

  QFile log(path);
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  // Several pieces of the reader's size: lines cut across them, a run of junk without a line
  // end longer than a piece, events on both sides of it.
  QByteArray bytes;
  int events = 0;
  for (int i = 0; i < 40000; ++i) {
    const QTime t = QTime(0, 0).addSecs(i * 2);
    bytes += "\n05-03-2011 " + QLocale::c().toString(t, "hh:mm:ss AP").toLatin1() + ":Motion Detected at camera position:" +
             QByteArray::number(i % 2 + 1);
    events += i % 2 == 0;
    if (i == 20000) bytes += "\n" + QByteArray(3 << 20, '\x07');
  }
  log.write(bytes);
  log.close();
  reader.request(dayOf(2011, 3, 5, {1}));
  ASSERT_TRUE(read.wait(20000));
  const MotionLogRead result = read.last().at(0).value<MotionLogRead>();
  EXPECT_FALSE(result.missing);
  EXPECT_EQ(int(result.events.size()), events);
  EXPECT_EQ(result.otherCameras, 40000 - events);
  EXPECT_EQ(result.unparsed, 1);
}

}  // namespace
}  // namespace gw
