#pragma once
// The clocks and the spread of the benchmarks that read the send timestamp off the screen
// (bench/wall, bench/lossy): milliseconds of a clock, the wall clock against the monotonic one,
// and percentiles of latency samples.
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace gw::bench {

inline double nowMs(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Wall clock minus monotonic clock, from the closest of a few readings: latencies taken on the
// monotonic clock plus this do not show a clock step during a run.
inline double wallMinusMonotonic() {
  double best = 0, bestSpan = 1e9;
  for (int i = 0; i < 20; ++i) {
    const double a = nowMs(CLOCK_MONOTONIC);
    const double wall = nowMs(CLOCK_REALTIME);
    const double b = nowMs(CLOCK_MONOTONIC);
    if (b - a < bestSpan) bestSpan = b - a, best = wall - (a + b) / 2;
  }
  return best;
}

inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace gw::bench
