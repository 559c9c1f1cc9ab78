// How long the recordings of a large folder take to list: the first time (every file's facts
// read) and again (from the facts cache), with the real catalog on its own worker.
//
//   bench_recording_listing [FILES] [FOLDER]
// FILES (default 10000) copies of two short recordings made here with ffmpeg (MPEG and
// Matroska, 4 s each), under three cameras' names, in FOLDER (default: a new temporary one).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "recording/lookback/RecordingCatalog.h"

using namespace gw;

namespace {

bool makeSource(const QString& path, const QStringList& codec) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x480:rate=25", "-f", "lavfi",
                                     "-i", "sine=r=16000", "-t", "4"} +
                             codec + QStringList{"-y", path});
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// Milliseconds until the catalog has every file's facts.
double listOnce(const QString& folder, const QString& cache, int expected) {
  RecordingCatalog::Options options;
  options.factsCachePath = cache;
  options.alarmMarksPath = folder + "/../alarms.txt";
  RecordingCatalog catalog(options);
  QElapsedTimer clock;
  clock.start();
  catalog.setFolder(folder);
  while (!(catalog.folderState() == RecordingCatalog::FolderState::Ready && catalog.pending() == 0 &&
           int(catalog.recordings().size()) == expected)) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (clock.elapsed() > 600000) return -1;
  }
  return double(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
  QTemporaryDir temp;
  const QString root = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
  const QString folder = root + "/recordings";
  QDir().mkpath(folder);
  const QString mpg = root + "/source.mpg", mkv = root + "/source.mkv";
  if (!makeSource(mpg, {"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}) ||
      !makeSource(mkv, {"-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-c:a", "aac"})) {
    std::fprintf(stderr, "cannot make the source recordings with ffmpeg\n");
    return 1;
  }
  const char* cameras[] = {"Front Door", "Garage", "Garden"};
  for (int i = 0; i < files; ++i) {
    const bool matroska = i % 2 == 1;
    const QString name = QString("%1-%2%3").arg(cameras[i % 3]).arg(2 + i / 3).arg(matroska ? ".mkv" : ".mpg");
    QFile::copy(matroska ? mkv : mpg, folder + "/" + name);
  }
  const QString cache = root + "/recording-facts.txt";
  QFile::remove(cache);
  const double first = listOnce(folder, cache, files);
  const double again = listOnce(folder, cache, files);
  std::printf("files %d  first listing %.0f ms  cached listing %.0f ms  cache %lld bytes\n", files, first, again,
              (long long)QFileInfo(cache).size());
  return first < 0 || again < 0;
}
