// The search window under a flood of WS-Discovery replies: the longest time the main thread
// went without running its event loop during a whole search (15 s, NDCP and ONVIF, results
// loaded into the table), the rows that came out, and what the ONVIF search alone reads and
// costs under the same flood. Runs in the client namespace of tests/ndcp/netns-run with
// bench/onvif/flood_peer on the camera host (see bench/onvif/run).
#include "onvif/WsDiscovery.h"
#include "search/SearchCamera.h"

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <thread>

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("GW_NETNS_CLIENT")) {
    std::fprintf(stderr, "search_flood: run it through tests/ndcp/netns-run (it multicasts)\n");
    return 77;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  // The ONVIF search alone, on a worker, as the window runs it.
  {
    gw::onvif::WsDiscovery search;
    const double before = cpuSeconds();
    std::thread worker([&] { search.run(std::chrono::seconds(5)); });
    worker.join();
    std::printf("WS-Discovery search of 5 s under the flood: %d datagrams read and parsed, %zu devices, %.2f CPU s\n",
                search.datagramsRead(), search.devices().devices().size(), cpuSeconds() - before);
  }

  gw::SearchCamera search;
  search.view();
  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, sinceTick.restart());
  });
  bool finished = false;
  QObject::connect(&search, &gw::SearchCamera::searchFinished, [&] { finished = true; });
  const double before = cpuSeconds();
  sinceTick.start();
  heartbeat.start(5);
  search.btnSearchCameraPressed();
  QObject::connect(&search, &gw::SearchCamera::searchFinished, &app, &QApplication::quit);
  QTimer::singleShot(30000, &app, &QApplication::quit);
  app.exec();
  heartbeat.stop();
  std::printf("search window, 15 s search under the flood: %s, %lld rows, longest main-thread gap %lld ms "
              "(5 ms heartbeat), %.2f CPU s\n",
              finished ? "ended" : "DID NOT END", static_cast<long long>(search.camerasList().size()),
              static_cast<long long>(longestGap), cpuSeconds() - before);
  return finished ? 0 : 1;
}
