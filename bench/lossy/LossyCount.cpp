// lossy_count: how many whole-topped pictures a player shows, read off the X screen.
//
//   lossy_count --display :N [--area X,Y,W,H] [--seconds 20] [--interval-ms 5] [--wait-s 30]
//
// The simulator draws its send timestamp, with a checksum, along the top of every frame
// (gridwatch-camsim --stamp-at top): a picture whose first rows came through whole shows a
// readable stamp. After the first readable stamp (waiting at most --wait-s), the area (default
// 0,0,640,64) is grabbed every interval; each stamp later than every one before is a new
// picture. Prints key=value lines: pictures (new ones in the time), per_second, longest_gap_ms
// (the longest time between two new pictures, first sightings, the start and end of the time
// included), median_ms and p95_ms (first sighting minus send time: glass-to-glass latency).
#include "GlassClock.h"
#include "WallScreen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

using namespace gw::test;
using gw::bench::nowMs;
using gw::bench::percentile;

namespace {

int usage() {
  std::fprintf(stderr, "usage: lossy_count --display :N [--area X,Y,W,H] [--seconds S] [--interval-ms MS] [--wait-s S]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string display;
  QRect area(0, 0, 640, 64);
  double seconds = 20, intervalMs = 5, waitS = 30;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const char* value = argv[i + 1];
    int x, y, w, h;
    if (key == "--display") display = value;
    else if (key == "--seconds") seconds = std::atof(value);
    else if (key == "--interval-ms") intervalMs = std::atof(value);
    else if (key == "--wait-s") waitS = std::atof(value);
    else if (key == "--area" && std::sscanf(value, "%d,%d,%d,%d", &x, &y, &w, &h) == 4) area = QRect(x, y, w, h);
    else return usage();
  }
  if (display.empty() || seconds <= 0 || intervalMs <= 0 || area.isEmpty()) return usage();
  ScreenGrabber grabber(display);
  if (!grabber.ok()) {
    std::fprintf(stderr, "lossy_count: cannot open display %s\n", display.c_str());
    return 1;
  }
  const QRect local(QPoint(0, 0), area.size());
  bool seen = false;
  for (const double until = nowMs(CLOCK_MONOTONIC) + waitS * 1000; !seen && nowMs(CLOCK_MONOTONIC) < until;) {
    seen = bool(readStamp(grabber.grab(area), local));
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!seen) {
    std::fprintf(stderr, "lossy_count: no readable stamp within %.0f s\n", waitS);
    return 1;
  }
  const double offset = gw::bench::wallMinusMonotonic();
  std::vector<double> latencies;
  std::int64_t newest = 0;
  long pictures = 0;
  const double start = nowMs(CLOCK_MONOTONIC);
  double lastNew = start, longestGap = 0, previous = start;
  for (double next = start; next < start + seconds * 1000; next += intervalMs) {
    const double wait = next - nowMs(CLOCK_MONOTONIC);
    if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(long(wait * 1000)));
    const double before = nowMs(CLOCK_MONOTONIC);
    const auto ms = readStamp(grabber.grab(area), local);
    const double at = (before + nowMs(CLOCK_MONOTONIC)) / 2;
    if (ms && *ms > newest) {
      if (newest != 0) {
        ++pictures;
        latencies.push_back((previous + at) / 2 + offset - double(*ms));
        longestGap = std::max(longestGap, at - lastNew);
        lastNew = at;
      }
      newest = *ms;
    }
    previous = at;
  }
  const double end = nowMs(CLOCK_MONOTONIC);
  longestGap = std::max(longestGap, end - lastNew);
  std::printf("pictures=%ld\nper_second=%.1f\nlongest_gap_ms=%.0f\nmedian_ms=%.1f\np95_ms=%.1f\n", pictures,
              double(pictures) / ((end - start) / 1000), longestGap, percentile(latencies, 0.5),
              percentile(latencies, 0.95));
  return 0;
}
