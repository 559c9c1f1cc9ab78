#pragma once
// One folder of real recordings for every test of the recordings window, made once per test
// program by the program's own recorders from the camera simulator: "Door" in original quality
// (Matroska) with files of 1 MB, so it rolls over; "Yard" in the MPEG format; "Gate" an alarm
// recording. Each file's pictures carry the simulator's send timestamp, so a test can tell the
// wall-clock moment of every picture.
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

#include "../Ffprobe.h"

namespace gw::test {

struct RecordedFolder {
  QString folder;
  QStringList door;  // by number
  QString yard;
  QString gate;
  bool ok = false;
};

const RecordedFolder& recordedFolder();

// The pictures of a file: each one's position (ms from the file's start, as the player counts)
// and its send timestamp (ms since the epoch); pictures whose strip cannot be read are left out.
struct StampedPicture {
  qint64 positionMs;
  qint64 stampMs;
};
std::vector<StampedPicture> picturesOf(const QString& path);

// The send timestamp of a picture as the view shows it (32-bit pixels); -1 when none is read.
qint64 stampOfPicture(const QImage& picture);

}  // namespace gw::test
