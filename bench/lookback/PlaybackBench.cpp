// A recording played in the recordings window's way (a Movie with fileControls in a MovieView):
//
//   bench_recording_playback seek FILE [SEEKS]      time from a seek to its picture, SEEKS (50)
//                                                   random positions: median and worst
//   bench_recording_playback play FILE [SECONDS]    this process's CPU while the file plays at
//                                                   1× in a 960 × 720 view, after 3 s (20 s)
//
// Runs with any Qt platform (offscreen: the view still paints every picture).
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <vector>

#include "media/Movie.h"
#include "media/present/MovieView.h"
#include "media/source/FileFacts.h"

using namespace gw;

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::shared_ptr<Movie> open(const QString& path, MovieView& view, bool held) {
  MovieOptions options;
  options.fileControls = true;
  auto movie = Movie::movieWithURL(QUrl::fromLocalFile(path), options);
  movie->setHeld(held);
  movie->setMuted(true);  // no sound device in a benchmark
  view.setMovie(movie);
  return movie;
}

int seekBench(const QString& path, int seeks, MovieView& view) {
  const FileFacts facts = readFileFacts(path.toStdString());
  if (facts.durationMs <= 0) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    return 1;
  }
  auto movie = open(path, view, true);
  if (!QTest::qWaitFor([&] { return movie->position() >= 0; }, 20000)) return 1;
  std::mt19937 random(20270104);
  std::uniform_int_distribution<std::int64_t> at(0, facts.pictureEndMs - 1000);
  std::vector<double> ms;
  for (int i = 0; i < seeks; ++i) {
    const std::int64_t target = at(random);
    QElapsedTimer clock;
    clock.start();
    movie->seek(target);
    // The picture at the target: the first at or after it, within a picture interval.
    if (!QTest::qWaitFor([&] { return movie->position() >= target && movie->position() < target + 200; }, 10000)) {
      std::fprintf(stderr, "seek to %lld ms: no picture (at %lld)\n", (long long)target, (long long)movie->position());
      return 1;
    }
    ms.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("seek to picture: %d seeks in %s (%.0f s, %dx%d %s): median %.0f ms, worst %.0f ms\n", seeks,
              qPrintable(path), double(facts.durationMs) / 1000.0, facts.width, facts.height, facts.videoCodec.c_str(),
              ms[ms.size() / 2], ms.back());
  return 0;
}

int playBench(const QString& path, int seconds, MovieView& view) {
  auto movie = open(path, view, false);
  QTest::qWait(3000);
  const std::uint64_t before = movie->stats().framesPublished;
  const double cpu = cpuSeconds();
  QElapsedTimer clock;
  clock.start();
  QTest::qWait(seconds * 1000);
  const double wall = double(clock.nsecsElapsed()) / 1e9;
  const double used = cpuSeconds() - cpu;
  std::printf("play at 1x in %dx%d: %.3f cores (%.2f s CPU in %.1f s), %llu pictures shown\n", view.width(),
              view.height(), used / wall, used, wall, (unsigned long long)(movie->stats().framesPublished - before));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s seek|play FILE [N]\n", argv[0]);
    return 2;
  }
  MovieView view;
  view.resize(960, 720);
  view.show();
  const QString mode = argv[1], path = QString::fromLocal8Bit(argv[2]);
  const int n = argc > 3 ? std::atoi(argv[3]) : (mode == "seek" ? 50 : 20);
  return mode == "seek" ? seekBench(path, n, view) : playBench(path, n, view);
}
