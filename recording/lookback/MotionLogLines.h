#pragma once
// The motion log's lines ("\n05-03-2011 02:07:09 PM:Motion Detected at camera position:3",
// perhaps with more after the number: the motion's source) read back as motion events of some
// camera positions within a stretch of time. Lines of other positions and lines that do not
// parse are skipped and counted. Pure: no file, no thread (MotionLogReader reads the file).
#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace gw {

// Bounds: longer lines are junk; at most so many events are kept.
inline constexpr int kMotionLogMaxLine = 1024;
inline constexpr int kMotionLogMaxEvents = 200000;

struct MotionEvent {
  qint64 atMs = 0;  // the log's local time, as ms since the epoch
  int slot = 0;     // the camera position
};

struct MotionLogRead {
  std::vector<MotionEvent> events;  // in the log's order
  int otherCameras = 0;             // well-formed lines of other camera positions
  int unparsed = 0;                 // lines that do not parse
  bool cut = false;                 // the log is longer than is read: its oldest part was not
  bool missing = false;             // there is no log (yet)
  QString problem;                  // it cannot be read
};

// What is asked: the camera positions, and the stretch of time [fromMs, toMs).
struct MotionLogQuery {
  QSet<int> positions;
  qint64 fromMs = 0;
  qint64 toMs = 0;
};

// Reads the lines in `bytes` into `out`. `amPm` are the markers the log's writer may have
// used for the morning and the afternoon (its locale's and "AM"/"PM"), compared without case.
// A piece may begin or end inside a line: pass only whole lines.
void parseMotionLog(QByteArrayView bytes, const MotionLogQuery& query, const QStringList& amMarkers,
                    const QStringList& pmMarkers, MotionLogRead& out);

}  // namespace gw
