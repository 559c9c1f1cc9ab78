// lossy_relay: the tests' lossy link (tests/support/lossy-link) as a program, for players that
// are not ours (ffplay, mpv) to watch a camera through.
//
//   lossy_relay --camera-port P [--loss 0.02] [--delay-ms 50] [--jitter-ms 30] [--seed 1]
//
// Prints "lossy_relay ready port=N" once clients may connect to rtsp://127.0.0.1:N/…, runs until
// SIGTERM or SIGINT, then prints datagrams=… dropped=… and exits 0.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "LossyLink.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  gw::test::LossyLink::Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const char* value = argv[i + 1];
    if (key == "--camera-port") settings.cameraPort = std::uint16_t(std::atoi(value));
    else if (key == "--loss") settings.loss = std::atof(value);
    else if (key == "--delay-ms") settings.delayMs = std::atoi(value);
    else if (key == "--jitter-ms") settings.jitterMs = std::atoi(value);
    else if (key == "--seed") settings.seed = std::strtoull(value, nullptr, 10);
    else settings.cameraPort = 0;
  }
  if (settings.cameraPort == 0 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: lossy_relay --camera-port P [--loss F] [--delay-ms MS] [--jitter-ms MS] [--seed N]\n");
    return 2;
  }
  std::signal(SIGTERM, requestStop);
  std::signal(SIGINT, requestStop);
  gw::test::LossyLink link(settings);
  if (!link.ok()) {
    std::fprintf(stderr, "lossy_relay: cannot listen\n");
    return 1;
  }
  std::printf("lossy_relay ready port=%u\n", unsigned(link.port()));
  std::fflush(stdout);
  while (!stopRequested) ::usleep(20000);
  const auto counts = link.counts();
  std::printf("datagrams=%llu dropped=%llu\n", static_cast<unsigned long long>(counts.datagrams),
              static_cast<unsigned long long>(counts.dropped));
  return 0;
}
