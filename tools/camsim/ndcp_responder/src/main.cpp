// gridwatch-camsim-ndcp: a stand-alone NDCP responder for one simulated host, used by the
// namespace tests. Prints "ready" once bound, answers until SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HostAddresses.h"
#include "camsim/NdcpResponder.h"

namespace {

// The stream is a parameter so that requested help goes to stdout and help after a bad switch to
// stderr.
void Usage(std::FILE* to) {
  std::fputs(
      "usage: gridwatch-camsim-ndcp [--bind ADDR] [--camera FIELDS]... [fault switches]\n"
      "  --bind ADDR         address to bind UDP 33360 on (default 0.0.0.0, which receives broadcasts)\n"
      "  --camera FIELDS     key=value list: ip, port, mac, mactext, model, name, location, user,\n"
      "                      password, item=ID:VALUE (repeatable). Defaults: this host's IPv4 and\n"
      "                      Ethernet addresses (the fifth byte raised by one per further camera).\n"
      "fault switches:\n"
      "  --twice             answer every discovery twice\n"
      "  --other-destination address replies to another link address\n"
      "  --other-source      session replies come from another camera's link address\n"
      "  --malformed         discovery replies whose last TLV runs past the payload\n"
      "  --overlong          discovery replies with over-long texts\n"
      "  --late MS           send every reply MS milliseconds late\n"
      "  --silent            answer nothing\n"
      "  --data-status N     answer every data request with status N\n",
      to);
}

}  // namespace

// Exits with 0 after help or a stop signal, 1 when the responder cannot start and 2 for bad
// arguments.
int main(int argc, char** argv) {
  using namespace gw::camsim;
  std::vector<std::string> specs;
  NdcpFaults faults;
  std::string bind = "0.0.0.0";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and advances i, so the loop does not read it again as a switch. If
    // there is none, the program ends here, so callers need no check.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "gridwatch-camsim-ndcp: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--help") {
      Usage(stdout);
      return 0;
    } else if (arg == "--bind") bind = value();
    else if (arg == "--camera") specs.push_back(value());
    else if (arg == "--twice") faults.answerTwice = true;
    else if (arg == "--other-destination") faults.otherDestination = true;
    else if (arg == "--other-source") faults.otherSource = true;
    else if (arg == "--malformed") faults.malformed = true;
    else if (arg == "--overlong") faults.overlong = true;
    else if (arg == "--silent") faults.silent = true;
    else if (arg == "--late") faults.lateMilliseconds = std::atoi(value().c_str());
    else if (arg == "--data-status") faults.dataStatus = static_cast<int>(std::strtol(value().c_str(), nullptr, 0));
    else {
      Usage(stderr);
      return 2;
    }
  }
  // An empty spec parses successfully and changes nothing, so a run without --camera serves one
  // camera made of defaults.
  if (specs.empty()) specs.emplace_back();

  std::vector<NdcpCamera> cameras;
  std::uint8_t hostMac[8];
  // Read once as the common base for every camera; it stays all zero on a host without an Ethernet
  // interface.
  HostLinkAddress(hostMac);
  for (std::size_t k = 0; k < specs.size(); ++k) {
    NdcpCamera camera;
    // The defaults go in before ParseNdcpCamera so that keys in the spec replace them; the other
    // way round, they would overwrite the user's values.
    camera.ip = HostIpAddress();
    std::memcpy(camera.mac, hostMac, 8);
    // Further cameras of this host differ in the fifth byte, so they never take another
    // host's address (hosts differ in the sixth).
    camera.mac[4] = static_cast<std::uint8_t>(camera.mac[4] + k);
    camera.systemName = "Camera " + std::to_string(k + 1);
    std::string error;
    if (!ParseNdcpCamera(specs[k], camera, &error)) {
      std::fprintf(stderr, "gridwatch-camsim-ndcp: %s\n", error.c_str());
      return 2;
    }
    cameras.push_back(camera);
  }

  // Block the stop signals before the responder's thread starts, so only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // A new thread inherits the signal mask. A signal that arrives before sigwait stays pending and
  // is picked up there instead of killing the process.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::string error;
  // The socket is bound before this returns, so datagrams sent after "ready" are queued even if
  // the thread is not yet polling.
  auto responder = StartNdcpResponder(cameras, faults, bind, &error);
  if (!responder) {
    std::fprintf(stderr, "gridwatch-camsim-ndcp: %s\n", error.c_str());
    return 1;
  }
  std::printf("ready\n");
  // Into a pipe, stdout is buffered in full, so without the flush a waiting test would not see the
  // line.
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  // Waits for the thread to finish. The destructor calls Stop again, which then has nothing to
  // join, and closes the socket.
  responder->Stop();
  return 0;
}
