// What a search costs while it waits: CPU seconds of a discovery with no camera answering,
// and the time from DiscoveryStop to Discovery returning. Broadcasts, so it runs only inside
// the client namespace of tests/ndcp/netns-run (see bench/ndcp/run).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ndcp/NDCP.h"

using namespace gw::ndcp;

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs one discovery for `duration`, then stops it; returns the stop latency in milliseconds.
double Search(std::chrono::milliseconds duration) {
  Initialize();
  auto worker = std::async(std::launch::async, [] { return Discovery(nullptr, nullptr, 0); });
  std::this_thread::sleep_for(duration);
  const auto stop = std::chrono::steady_clock::now();
  DiscoveryStop();
  const int result = worker.get();
  const auto returned = std::chrono::steady_clock::now();
  EmptyDeviceMap();
  if (result != 0) {
    std::fprintf(stderr, "discovery_bench: Discovery returned %d\n", result);
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(returned - stop).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("GW_NETNS_CLIENT") == nullptr) {
    std::fprintf(stderr, "discovery_bench: run it through tests/ndcp/netns-run (it broadcasts)\n");
    return 77;
  }
  const int searchSeconds = argc > 1 ? std::atoi(argv[1]) : 15;
  const int stops = argc > 2 ? std::atoi(argv[2]) : 40;

  const double before = CpuSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  Search(std::chrono::seconds(searchSeconds));
  const double cpu = CpuSeconds() - before;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("discovery of %d s, no camera answering: %.3f CPU seconds over %.2f s\n", searchSeconds, cpu, wall);

  std::mt19937 random(7);
  std::uniform_int_distribution<int> pause(50, 250);
  std::vector<double> latencies;
  for (int i = 0; i < stops; ++i) latencies.push_back(Search(std::chrono::milliseconds(pause(random))));
  std::sort(latencies.begin(), latencies.end());
  std::printf("DiscoveryStop to Discovery returning, %d searches: min %.1f ms, median %.1f ms, max %.1f ms\n", stops,
              latencies.front(), latencies[latencies.size() / 2], latencies.back());
  return 0;
}
