// The search window under a discovery flood: one search of the camera search controls
// (offscreen), with a 5 ms timer on the main thread noting the longest gap between its ticks.
// Prints the longest gap, the gaps over 50 ms, and how long after its 15 seconds the search
// showed its results. Broadcasts, so it runs only inside the client namespace of
// tests/ndcp/netns-run, with a flooding peer on a camera host (bench/ndcp/flood-bench).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "search/SearchCamera.h"

int main(int argc, char** argv) {
  if (std::getenv("GW_NETNS_CLIENT") == nullptr) {
    std::fprintf(stderr, "search_flood_bench: run it through tests/ndcp/netns-run (it broadcasts)\n");
    return 77;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  gw::SearchCamera search;
  search.view();

  // A main thread that never comes back cannot report: a watchdog thread does, after 5 minutes.
  std::atomic<bool> finished{false};
  std::thread watchdog([&finished] {
    for (int i = 0; i < 3000 && !finished.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!finished.load()) {
      std::printf("search window: no results 5 minutes after the search started (main thread stalled)\n");
      std::fflush(stdout);
      std::_Exit(1);
    }
  });

  QElapsedTimer clock;
  clock.start();
  qint64 last = 0, worst = 0, worstAt = 0;
  int over50 = 0;
  QTimer tick;
  tick.setInterval(5);
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    const qint64 gap = now - last - 5;
    if (gap > worst) {
      worst = gap;
      worstAt = now;
    }
    if (gap > 50) ++over50;
    last = now;
  });
  qint64 shownAt = -1;
  QObject::connect(&search, &gw::SearchCamera::searchFinished, [&] {
    shownAt = clock.elapsed();
    // A few more ticks, so that a stall right at the end is counted too.
    QTimer::singleShot(200, &app, &QApplication::quit);
  });
  tick.start();
  last = clock.elapsed();
  search.btnSearchCameraPressed();
  app.exec();
  finished = true;
  watchdog.join();
  std::printf("search window: longest main-thread stall %lld ms (at %.1f s), %d stalls over 50 ms, results shown "
              "%.2f s after the %d s search, %d rows\n",
              static_cast<long long>(worst), worstAt / 1000.0, over50,
              (shownAt - gw::SearchCamera::kSearchMilliseconds) / 1000.0, gw::SearchCamera::kSearchMilliseconds / 1000,
              search.numberOfRowsInTableView());
  return 0;
}
