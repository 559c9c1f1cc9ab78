// Benchmark of the live video layer: N movies against the camera simulator (640 × 480, 25 fps,
// MPEG-4 + AMR), each shown in a 320 × 240 MovieView, for a measured stretch after warm-up.
// Reports the process's CPU seconds per stream-second, resident memory, the longest stall of
// the main event loop, camera-to-main-thread latency (from the simulator's send timestamp in
// every picture), and the floor: `ffmpeg -benchmark … -f null -` on the same streams.
//
//   video_bench --camsim build/demo/bin/gridwatch-camsim [--counts 1,4,9] [--seconds 30]
//               [--latency-seconds 10] [--transport tcp|udp] [--route live555|ffmpeg]
//               [--zoom 1…8]
// With --zoom every view shows the middle of its picture at that factor (the digital zoom).
#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "CameraSimulator.h"
#include "media/present/MovieView.h"

#ifdef GRIDWATCH_HAVE_STAMP
#include "stamp/send_timestamp.h"
#endif

namespace {

using gw::Movie;
using gw::MovieView;

// User plus system time of this process with all its threads. Child processes, such as the ffmpeg
// runs, are not in it.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The second field of statm is the resident size in pages: 25600 pages of 4096 bytes give 100 MB.
// Returns 0 where the file cannot be read.
double residentMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// Runs the event loop for `ms`, returning the longest gap between ticks of a 5 ms timer beyond
// its period: how long the main thread was unable to react.
double runMeasuringStalls(int ms) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  qint64 worst = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    // The first tick has no predecessor and just sets the mark. After that a gap of 12 ms counts
    // as a stall of 7 ms.
    if (last) worst = std::max(worst, now - last - 5'000'000);
    last = now;
  });
  tick.start(5);
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  return double(worst) / 1e6;
}

// Nearest rank on a sorted copy, so the caller's order stays. For four values and p = 0.5 the
// index is int(0.5 * 3 + 0.5) = 2, the third smallest. An empty list gives 0.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// CPU seconds per stream-second of `ffmpeg -benchmark` decoding each stream for `seconds`.
double decodeFloor(const QStringList& urls, int seconds) {
  // All runs are started before the first is waited for, so the streams are decoded side by side,
  // as the movies are.
  std::vector<std::unique_ptr<QProcess>> runs;
  for (const QString& url : urls) {
    auto p = std::make_unique<QProcess>();
    // ffmpeg writes its progress and benchmark lines to stderr; merged, one readAll gets them.
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QStringLiteral("ffmpeg"), {"-hide_banner", "-nostdin", "-benchmark",
                                        "-rtsp_transport", "tcp", "-i", url, "-t",
                                        QString::number(seconds), "-f", "null", "-"});
    runs.push_back(std::move(p));
  }
  static const QRegularExpression bench(QStringLiteral("utime=([0-9.]+)s stime=([0-9.]+)s"));
  double cpu = 0;
  int measured = 0;
  for (auto& p : runs) {
    // The extra 30 s leave room for connecting and probing. A run still going after that has
    // printed no utime line and is left out below.
    p->waitForFinished((seconds + 30) * 1000);
    const QString output = QString::fromUtf8(p->readAll());
    const auto match = bench.match(output);
    // A run whose probe missed the picture decodes only the sound: not a floor for video.
    static const QRegularExpression frames(QStringLiteral("frame=\\s*(\\d+)"));
    int decoded = 0;
    // The progress line repeats with a growing count, so the last match is the total.
    for (auto it = frames.globalMatch(output); it.hasNext();) decoded = it.next().captured(1).toInt();
    // At 25 pictures a second, 30 s should bring 750; a run with fewer than 600 is left out.
    if (match.hasMatch() && decoded >= 20 * seconds) {
      cpu += match.captured(1).toDouble() + match.captured(2).toDouble();
      ++measured;
    } else {
      std::fprintf(stderr, "video_bench: no figures from ffmpeg:\n%s\n",
                   qUtf8Printable(output.right(1500)));
    }
  }
  // The mean over the runs that counted, so a failed one does not lower the floor. 0 means that
  // none did.
  return measured ? cpu / (double(measured) * seconds) : 0.0;
}

// The result of one measure() call, one row of the table. Fields stay 0 or empty where nothing was
// measured.
struct Figures {
  int streams = 0;
  double cpuPerStreamSecond = 0;
  double floorPerStreamSecond = 0;
  double residentMb = 0;
  double perStreamMb = 0;
  double picturesPerSecond = 0;  // per stream, handed to the views
  double worstStallMs = 0;
  std::vector<double> latencies;
  std::vector<double> firstPictureMs;  // from movieWithURL to Playing
};

// Runs the event loop in slices of at most 20 ms until done() holds or the time is up. Events must
// be processed here, since the movies' progress is delivered on this thread. done() is asked once
// more at the end, so success on the last slice still counts.
bool waitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Measures one number of streams in a fixed order: start the simulator, note the base memory,
// start the movies, warm up, take the CPU and memory figures, sample latency, tear the movies
// down, and last run ffmpeg on the same URLs.
Figures measure(const QString& camsim, int n, int seconds, int latencySeconds,
                const std::string& transport, const QString& route, double zoom) {
  Figures f;
  f.streams = n;
  // Declared outside the block below, so it outlives the movies and still serves the ffmpeg runs.
  gw::bench::CameraSimulator simulator(camsim, n);
  if (simulator.urls().size() != n) {
    std::fprintf(stderr, "video_bench: the simulator did not start %d cameras\n", n);
    return f;
  }
  // Taken before any movie or view exists, so the later difference is what they added.
  const double baseMb = residentMb();
  {
    // The window and movies end with this block, before ffmpeg starts, so the two do not compete
    // for the processor.
    QWidget window;
    auto* grid = new QGridLayout(&window);
    grid->setSpacing(2);
    std::vector<std::shared_ptr<Movie>> movies;
    QElapsedTimer sinceCreation;
    // One clock for all movies, so a later one's figure includes the time spent creating those
    // before it.
    sinceCreation.start();
    for (int i = 0; i < n; ++i) {
      gw::MovieOptions options;
      options.opener = route == u"ffmpeg" ? gw::StreamOpener::ffmpeg() : gw::StreamOpener::route();
      options.access.transport = transport == "udp" ? gw::StreamAccess::Transport::Udp
                                                    : gw::StreamAccess::Transport::Tcp;
      auto movie = Movie::movieWithURL(QUrl(simulator.urls()[i]), options);
      movie->setMuted(i != 0);  // as on the wall: the selected camera is heard
      auto* view = new MovieView;
      view->setFixedSize(320, 240);
      view->setMovie(movie);
      if (zoom > 1) view->zoomAtCentre(zoom);
      // Three to a row: movie 4 goes to row 1, column 1.
      grid->addWidget(view, i / 3, i % 3);
      QObject::connect(movie.get(), &Movie::stateChanged, movie.get(),
                       [&f, &sinceCreation](gw::MovieState state) {
                         // A movie that enters Playing again is recorded again; the limit keeps
                         // the list bounded.
                         if (state == gw::MovieState::Playing && f.firstPictureMs.size() < 64)
                           f.firstPictureMs.push_back(double(sinceCreation.elapsed()));
                       });
      movies.push_back(std::move(movie));
    }
    window.show();
    // After 30 s the measurement goes on regardless, and the message on stderr marks the row as
    // doubtful.
    if (!waitUntil([&] {
          return std::all_of(movies.begin(), movies.end(),
                             [](const auto& m) { return m->state() == gw::MovieState::Playing; });
        }, 30000)) {
      std::fprintf(stderr, "video_bench: not every movie plays\n");
    }
    runMeasuringStalls(5000);  // warm-up

    // A running total over all movies; the difference of two readings gives the pictures of the
    // stretch between them.
    auto published = [&] {
      std::uint64_t sum = 0;
      for (const auto& m : movies) sum += m->stats().framesPublished;
      return sum;
    };
    const double cpu0 = cpuSeconds();
    const std::uint64_t pictures0 = published();
    QElapsedTimer wall;
    wall.start();
    f.worstStallMs = runMeasuringStalls(seconds * 1000);
    // The measured time, not the requested one, is the divisor, as the loop may overrun.
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    // Example: 6 CPU seconds over 30 s with 4 streams are 6 / 120 = 0.05 per stream-second.
    f.cpuPerStreamSecond = (cpuSeconds() - cpu0) / (elapsed * n);
    f.picturesPerSecond = double(published() - pictures0) / (elapsed * n);
    f.residentMb = residentMb();
    f.perStreamMb = (f.residentMb - baseMb) / n;

#ifdef GRIDWATCH_HAVE_STAMP
    // Latency: the simulator's send time to the moment the main thread holds the picture.
    std::vector<QMetaObject::Connection> taps;
    // Done after the CPU figures are taken, so the cost of reading the stamps is not charged to
    // the video layer.
    for (const auto& m : movies) {
      Movie* movie = m.get();
      taps.push_back(QObject::connect(movie, &Movie::frameAvailable, movie, [&f, movie] {
        const QImage& image = movie->currentFrame();
        std::int64_t sent = 0;
        // Pictures whose stamp cannot be read give no sample.
        if (gw::camsim::decodeSendTimestamp(image.constBits(), image.width(),
                                                    image.height(), int(image.bytesPerLine()),
                                                    &sent))
          f.latencies.push_back(double(QDateTime::currentMSecsSinceEpoch() - sent));
      }));
    }
    runMeasuringStalls(latencySeconds * 1000);
    for (const auto& c : taps) QObject::disconnect(c);
#else
    (void)latencySeconds;
#endif
  }
  f.floorPerStreamSecond = decodeFloor(simulator.urls(), seconds);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin on construction. A value set by
  // the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"camsim", "The camera simulator program.", "path"});
  parser.addOption({"counts", "Numbers of streams, comma-separated.", "list", "1,4,9"});
  parser.addOption({"seconds", "Measured seconds per count.", "s", "30"});
  parser.addOption({"latency-seconds", "Seconds of latency sampling.", "s", "10"});
  parser.addOption({"transport", "RTSP transport of the movies: tcp or udp.", "name", "tcp"});
  parser.addOption({"route", "RTSP through the wall's route (live555: LIVE555, libavformat for "
                             "what it cannot play) or libavformat alone (ffmpeg).", "name", "live555"});
  parser.addOption({"zoom", "Every view zoomed into the middle of its picture by this factor.", "factor", "1"});
  parser.process(app);
  if (!parser.isSet("camsim")) {
    std::fprintf(stderr, "video_bench: --camsim is required\n");
    return 2;
  }
  const int seconds = parser.value("seconds").toInt();
  std::printf("| streams | CPU s / stream-s | ffmpeg floor | ratio | RSS MB | MB / stream | "
              "pictures/s per stream | worst main-loop stall ms | latency median ms | p95 ms | "
              "samples | first picture ms (median) |\n"
              "|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  // Each count gets its own simulator and movies, one after the other, and yields one row.
  for (const QString& count : parser.value("counts").split(',')) {
    const Figures f = measure(parser.value("camsim"), count.toInt(), seconds,
                              parser.value("latency-seconds").toInt(),
                              parser.value("transport").toStdString(),
                              parser.value("route"), parser.value("zoom").toDouble());
    // Columns follow the header printed above. The ratio shows 0 when there is no floor, and a
    // sample count of 0 tells that the latency zeros are not measurements.
    std::printf("| %d | %.4f | %.4f | %.2f | %.1f | %.1f | %.1f | %.1f | %.0f | %.0f | %zu | %.0f |\n",
                f.streams, f.cpuPerStreamSecond, f.floorPerStreamSecond,
                f.floorPerStreamSecond > 0 ? f.cpuPerStreamSecond / f.floorPerStreamSecond : 0.0,
                f.residentMb, f.perStreamMb, f.picturesPerSecond, f.worstStallMs,
                percentile(f.latencies, 0.5), percentile(f.latencies, 0.95), f.latencies.size(),
                percentile(f.firstPictureMs, 0.5));
    // Shows each row as soon as it is ready, even when stdout is a file or pipe.
    std::fflush(stdout);
  }
  return 0;
}
