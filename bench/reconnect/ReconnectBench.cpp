// reconnect_bench: a camera (the simulator) goes away for --outage seconds and comes back on its
// port; measured is the time from its answering again (the simulator's ready line: its port
// listens) to the first picture of the movie that watched it. Two cameras at once, each watched
// by one movie: one with the program's options ("looks": its port looked at every 2 s during
// the pause), one with the looks turned off ("pause only", as before), so both see the same
// outage. Prints each round and the medians.
//
//   reconnect_bench --camsim build/test/bin/gridwatch-camsim [--rounds 10] [--outage 40]
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "media/Movie.h"

namespace {

using namespace std::chrono_literals;

// One camera of the simulator on a fixed port, started and ended by its process id.
class Camera {
 public:
  Camera(QString program, int port) : program_(std::move(program)), port_(port) {}
  ~Camera() { stop(); }
  // Started and listening (its ready line read); false when it did not come up.
  bool start() {
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(program_, {"--base-port", QString::number(port_), "--audio", "none"});
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (t.elapsed() < 20000) {
      if (!process_->waitForReadyRead(100) && process_->state() == QProcess::NotRunning) return false;
      out += process_->readAllStandardOutput();
      if (out.contains("ready cameras=")) return true;
      QCoreApplication::processEvents();
    }
    return false;
  }
  void stop() {
    if (!process_) return;
    process_->terminate();  // SIGTERM to its pid
    process_->waitForFinished(5000);
    process_.reset();
  }
  QUrl url() const { return QUrl(QStringLiteral("rtsp://127.0.0.1:%1/live_mpeg4.sdp").arg(port_)); }

 private:
  QString program_;
  int port_;
  std::unique_ptr<QProcess> process_;
};

// Runs the event loop until `done` or `ms` passed; the result of `done` then.
template <typename F>
bool waitFor(F done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() >= ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}

void wait(int ms) { (void)waitFor([] { return false; }, ms); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString camsim;
  int rounds = 10;
  int outageS = 40;
  int basePort = 47400;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--camsim") camsim = args[i + 1];
    else if (args[i] == "--rounds") rounds = args[i + 1].toInt();
    else if (args[i] == "--outage") outageS = args[i + 1].toInt();
    else if (args[i] == "--base-port") basePort = args[i + 1].toInt();
  }
  if (camsim.isEmpty()) {
    std::fprintf(stderr, "usage: reconnect_bench --camsim PATH [--rounds N] [--outage S] [--base-port P]\n");
    return 2;
  }
  struct Watched {
    const char* name;
    std::unique_ptr<Camera> camera;
    std::shared_ptr<gw::Movie> movie;
    std::vector<double> ms;
  };
  Watched watched[2] = {{"looks", nullptr, nullptr, {}}, {"pause only", nullptr, nullptr, {}}};
  for (int k = 0; k < 2; ++k) {
    watched[k].camera = std::make_unique<Camera>(camsim, basePort + k);
    if (!watched[k].camera->start()) {
      std::fprintf(stderr, "the simulator did not start on port %d\n", basePort + k);
      return 1;
    }
    gw::MovieOptions options;
    if (k == 1) options.probeInterval = 0ms;
    watched[k].movie = gw::Movie::movieWithURL(watched[k].camera->url(), options);
  }
  for (int round = 1; round <= rounds; ++round) {
    for (auto& w : watched)
      if (!waitFor([&] { return w.movie->state() == gw::MovieState::Playing; }, 60000)) {
        std::fprintf(stderr, "round %d: %s does not play\n", round, w.name);
        return 1;
      }
    wait(1000);
    for (auto& w : watched) w.camera->stop();
    wait(outageS * 1000);
    std::uint64_t before[2];
    QElapsedTimer answered[2];
    for (int k = 0; k < 2; ++k) {
      before[k] = watched[k].movie->stats().framesPublished;
      if (!watched[k].camera->start()) {
        std::fprintf(stderr, "round %d: the simulator did not come back\n", round);
        return 1;
      }
      answered[k].start();
    }
    bool seen[2] = {false, false};
    QElapsedTimer bound;
    bound.start();
    while (!(seen[0] && seen[1]) && bound.elapsed() < 120000) {
      wait(5);
      for (int k = 0; k < 2; ++k)
        if (!seen[k] && watched[k].movie->stats().framesPublished > before[k]) {
          seen[k] = true;
          watched[k].ms.push_back(double(answered[k].elapsed()));
        }
    }
    std::printf("round %d: looks %.0f ms, pause only %.0f ms\n", round, watched[0].ms.empty() ? -1 : watched[0].ms.back(),
                watched[1].ms.empty() ? -1 : watched[1].ms.back());
    std::fflush(stdout);
  }
  std::printf("median of %d, outage %d s: looks %.0f ms, pause only %.0f ms\n", rounds, outageS, median(watched[0].ms),
              median(watched[1].ms));
  return 0;
}
