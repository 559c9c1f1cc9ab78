// What a recorded camera costs, today's way against the received packets' way, and what the
// seconds kept before an alarm hold. One camera "watched" (a movie, as a tile plays it) and
// recorded for SECONDS; the process's CPU time and its children's (the transcoder) are printed
// per second of recording:
//   bench_recorder_fed URL own-mpeg|own-copy|fed-mpeg|fed-copy SECONDS
//   bench_recorder_fed URL preroll SECONDS     (the bytes kept for SECONDS before an alarm, the
//                                              rate they were received at, the process's RSS;
//                                              SECONDS 0 keeps nothing: the RSS to compare with)
// Run it through bench/recorder/fed (own HOME and settings, the simulator).
#include "media/Movie.h"
#include "media/PacketFeed.h"
#include "platform/Scheduler.h"
#include "recording/Recorder.h"
#include "settings/Common.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>

using namespace gw;

namespace {

double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long residentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s URL own-mpeg|own-copy|fed-mpeg|fed-copy|preroll SECONDS\n", argv[0]);
    return 2;
  }
  const QString url = QString::fromLocal8Bit(argv[1]);
  const QString mode = QString::fromLocal8Bit(argv[2]);
  const int seconds = QString::fromLocal8Bit(argv[3]).toInt();
  const QUrl address(url);
  Common::setDirectoryPath(QDir::home().filePath(QStringLiteral("bench-recordings")));
  QDir().mkpath(Common::getDirectoryPath());
  Common::setNameForCamIndex(1, QStringLiteral("Bench"));
  Common::setURLFoeCamIndex(1, address.host());
  Common::setPortForCamIndex(1, QString::number(address.port()));
  Common::setStreamURLForCamIndex(1, url);
  Common::setStopRecordingOnLowSpace(false);
  Common::setMaxSize(1000);
  std::shared_ptr<Movie> movie = Movie::movieWithURL(address);  // the tile's
  if (!movie) return 1;

  if (mode == QLatin1String("preroll")) {
    movie->packetFeed()->setPreRoll(std::chrono::seconds(seconds), std::size_t(32) << 20);
    // The same time for every span, so the RSS of a run that keeps nothing compares.
    QTimer::singleShot(std::max(seconds, 30) * 1000 + 4000, &app, [&] {
      const std::size_t bytes = movie->packetFeed()->preRollBytes();
      const auto spanMs = (long long)movie->packetFeed()->preRollSpan().count();
      std::printf("preroll seconds=%d bytes=%zu span_ms=%lld received_kbit_s=%.0f rss_kb=%ld\n", seconds, bytes,
                  spanMs, spanMs > 0 ? double(bytes) * 8 / double(spanMs) : 0.0, residentKb());
      app.quit();
    });
    return app.exec();
  }
  Common::setRecordFormat(mode.endsWith(QLatin1String("copy")) ? 1 : 0);
  Recorder recorder(1, Scheduler::mainLoop());
  if (mode.startsWith(QLatin1String("fed"))) recorder.setFeedSource([&] { return movie->packetFeed(); });
  double selfAtStart = 0;
  QTimer::singleShot(3000, &app, [&] {  // the movie plays first
    selfAtStart = cpuSeconds(RUSAGE_SELF);
    recorder.start();
  });
  QTimer::singleShot((3 + seconds) * 1000, &app, [&] {
    recorder.finish(5000);
    const double self = cpuSeconds(RUSAGE_SELF) - selfAtStart;
    const double children = cpuSeconds(RUSAGE_CHILDREN);
    std::printf("%s seconds=%d cpu_self=%.2f cpu_children=%.2f core_per_camera=%.3f file=%lld\n",
                qPrintable(mode), seconds, self, children, (self + children) / seconds,
                (long long)QFileInfo(recorder.currentFile()).size());
    app.quit();
  });
  return app.exec();
}
