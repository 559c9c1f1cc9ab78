// The time lost between two files at a roll-over: a recorder of the camera simulator with 1 MB
// files, then for each pair of files the simulator's send timestamp of the last picture of one
// and of the first picture of the next. A gap of one frame interval loses nothing; a negative
// gap is an overlap.
//   bench_recorder_rollover URL overlap|end-first FILES
// Run it through bench/recorder/rollover (own HOME and settings).
#include "platform/Scheduler.h"
#include "recording/Recorder.h"
#include "settings/Common.h"
#include "stamp/send_timestamp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTimer>

#include <cstdio>

using namespace gw;

namespace {

bool decode(const QString& png, qint64* ms) {
  QImage image(png);
  if (image.isNull()) return false;
  image = image.convertToFormat(QImage::Format_RGB32);
  std::int64_t value = 0;
  const bool ok = gw::camsim::decodeSendTimestamp(image.constBits(), image.width(), image.height(),
                                                         int(image.bytesPerLine()), &value);
  *ms = value;
  return ok;
}

// The send timestamp of the last picture of `file`, or of its first whole one: a recorder
// that joins a running stream between key frames starts with pictures that decode to smears
// (their stamps fail their check) until the next key frame.
bool stampOf(const QString& file, bool last, qint64* ms) {
  const QString dir = file + (last ? ".last" : ".first");
  QDir().mkpath(dir);
  QProcess ff;
  QStringList args{"-v", "error", "-y"};
  if (last) args << "-sseof" << "-1";
  args << "-i" << file;
  if (last) args << "-update" << "1" << dir + "/last.png";
  else args << "-frames:v" << "100" << dir + "/%03d.png";
  ff.start("ffmpeg", args);
  ff.waitForFinished(30000);
  if (last) return decode(dir + "/last.png", ms);
  for (const QString& png : QDir(dir).entryList({"*.png"}, QDir::Files, QDir::Name))
    if (decode(QDir(dir).filePath(png), ms)) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s URL overlap|end-first FILES\n", argv[0]);
    return 2;
  }
  const QString folder = QDir::home().filePath("rollover");
  QDir().mkpath(folder);
  Common::setDirectoryPath(folder);
  Common::setNameForCamIndex(1, "Roll");
  Common::setStreamURLForCamIndex(1, QString::fromLocal8Bit(argv[1]));
  Common::setMaxSize(1);
  Common::setStopRecordingOnLowSpace(false);
  const int files = std::max(2, std::atoi(argv[3]));
  Recorder recorder(1, Scheduler::mainLoop());
  recorder.setOverlapAtRollOver(QByteArray(argv[2]) == "overlap");
  recorder.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const QString last = QDir(folder).filePath(QString("Roll-%1.mpg").arg(files + 1));
    if (QFileInfo(last).size() > 0) {
      recorder.stop();
      poll.stop();
      QTimer::singleShot(5000, &app, &QCoreApplication::quit);  // the recorders finish their files
    }
  });
  poll.start(200);
  QTimer::singleShot(600000, &app, &QCoreApplication::quit);
  app.exec();

  std::printf("%-22s %-14s %-14s %s\n", "files", "last of first", "first of next", "gap (ms)");
  for (int k = 2; k <= files; ++k) {
    const QString a = QDir(folder).filePath(QString("Roll-%1.mpg").arg(k));
    const QString b = QDir(folder).filePath(QString("Roll-%1.mpg").arg(k + 1));
    qint64 end = 0, begin = 0;
    if (!stampOf(a, true, &end) || !stampOf(b, false, &begin)) {
      std::printf("Roll-%d / Roll-%d: no stamp read\n", k, k + 1);
      continue;
    }
    std::printf("Roll-%d / Roll-%-10d %-14lld %-14lld %lld\n", k, k + 1, (long long)end, (long long)begin,
                (long long)(begin - end));
  }
  return 0;
}
