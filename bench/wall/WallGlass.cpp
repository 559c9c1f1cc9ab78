// wall_glass: glass-to-glass latency of the camera wall, read off the X screen.
//
//   wall_glass --display :N --tiles N [--layout 9|16] [--seconds 30] [--interval-ms 10] [--samples FILE]
//
// Waits (at most 60 s) until the wall shows the nine-tile layout (or the sixteen-tile one) with
// a readable send timestamp in each of tiles 1 … N, then grabs the display box every interval through the X server's
// shared memory and decodes every tile's timestamp. A frame is on the screen from some moment
// between the grab before the one that first shows it and that grab; its latency is the middle
// of that span, on the wall clock, minus the send time the simulator drew into it. The wall
// clock is the monotonic clock plus an offset taken once, so a clock step during the run does not
// show as latency.
//
// Prints key=value lines: samples, median_ms, p95_ms, max_ms, shown_fps (new frames per tile
// and second), grab_ms (mean time of one grab and decode), interval_ms.
#include "GlassClock.h"
#include "WallScreen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

using namespace gw::test;
using gw::bench::nowMs;
using gw::bench::percentile;
using gw::bench::wallMinusMonotonic;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: wall_glass --display :N --tiles N [--layout 9|16] [--seconds S] [--interval-ms MS] [--samples FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string display, samplesPath;
  int tiles = 0, layout = 9;
  double seconds = 30, intervalMs = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const char* value = argv[i + 1];
    if (key == "--display") display = value;
    else if (key == "--tiles") tiles = std::atoi(value);
    else if (key == "--layout") layout = std::atoi(value);
    else if (key == "--seconds") seconds = std::atof(value);
    else if (key == "--interval-ms") intervalMs = std::atof(value);
    else if (key == "--samples") samplesPath = value;
    else return usage();
  }
  if (display.empty() || (layout != 9 && layout != 16) || tiles < 1 || tiles > layout || seconds <= 0 || intervalMs <= 0)
    return usage();

  ScreenGrabber grabber(display);
  if (!grabber.ok()) {
    std::fprintf(stderr, "wall_glass: cannot open display %s\n", display.c_str());
    return 1;
  }
  // The layout with pictures in the first N tiles.
  QRect box;
  std::vector<TileRects> rects;
  bool ready = false;
  for (const double until = nowMs(CLOCK_MONOTONIC) + 60000; !ready && nowMs(CLOCK_MONOTONIC) < until;) {
    const QImage shot = grabber.grab();
    box = locateDisplayBox(shot);
    if (!box.isEmpty()) {
      if (layout == 16) {
        rects = gridTileRects(box, 4, 4);
      } else {
        const auto nine = nineTileRects(box);
        rects.assign(nine.begin(), nine.end());
      }
      ready = true;
      for (int n = 0; n < tiles && ready; ++n) ready = bool(readStamp(shot, rects[size_t(n)].view));
    }
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  if (!ready) {
    std::fprintf(stderr, "wall_glass: the wall did not show %d tiles with pictures within 60 s\n", tiles);
    return 1;
  }
  QRect area;
  for (int n = 0; n < tiles; ++n) area |= rects[size_t(n)].view;
  std::vector<QRect> views;
  for (int n = 0; n < tiles; ++n) views.push_back(rects[size_t(n)].view.translated(-area.topLeft()));

  const double offset = wallMinusMonotonic();
  std::vector<double> latencies;
  std::vector<std::int64_t> last(size_t(tiles), 0);
  long newFrames = 0, grabs = 0;
  double grabTotal = 0, previous = -1;
  const double start = nowMs(CLOCK_MONOTONIC);
  for (double next = start; next < start + seconds * 1000; next += intervalMs) {
    const double wait = next - nowMs(CLOCK_MONOTONIC);
    if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(long(wait * 1000)));
    const double before = nowMs(CLOCK_MONOTONIC);
    const QImage shot = grabber.grab(area);
    const double after = nowMs(CLOCK_MONOTONIC);
    const double at = (before + after) / 2;
    for (int n = 0; n < tiles; ++n) {
      const auto ms = readStamp(shot, views[size_t(n)]);
      if (!ms || *ms == last[size_t(n)]) continue;
      // A frame seen for the first time: it came after the previous grab, by this one.
      if (last[size_t(n)] != 0 && previous >= 0) {
        latencies.push_back((previous + at) / 2 + offset - double(*ms));
        ++newFrames;
      }
      last[size_t(n)] = *ms;
    }
    previous = at;
    grabTotal += nowMs(CLOCK_MONOTONIC) - before;
    ++grabs;
  }
  const double elapsed = (nowMs(CLOCK_MONOTONIC) - start) / 1000;
  if (!samplesPath.empty()) {
    std::ofstream out(samplesPath);
    for (double l : latencies) out << l << "\n";
  }
  std::printf("samples=%zu\nmedian_ms=%.1f\np95_ms=%.1f\nmax_ms=%.1f\nshown_fps=%.1f\ngrab_ms=%.2f\ninterval_ms=%.1f\n",
              latencies.size(), percentile(latencies, 0.5), percentile(latencies, 0.95), percentile(latencies, 1.0),
              double(newFrames) / tiles / elapsed, grabs ? grabTotal / double(grabs) : 0.0, intervalMs);
  return 0;
}
