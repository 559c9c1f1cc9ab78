/*
 * Carries datagrams between a UDP socket and the protocol core. StartNdcpResponder binds the
 * socket and hands it to an NdcpResponder, whose constructor starts a thread in Run. That thread
 * takes one datagram at a time, passes it to the core and sends the replies to the address it came
 * from. Stop sets the shared flag that ends the loop, then joins the thread.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "camsim/NdcpResponder.h"

namespace gw::camsim {

namespace {
constexpr std::uint16_t kPort = 33360;
}

std::unique_ptr<NdcpResponder> StartNdcpResponder(std::vector<NdcpCamera> cameras, NdcpFaults faults,
                                                  const std::string& bindAddress, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<NdcpResponder> {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kPort);
  if (inet_pton(AF_INET, bindAddress.c_str(), &local.sin_addr) != 1) return fail("bad bind address " + bindAddress);
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    // The text is built before close, which may overwrite errno.
    const std::string why = std::string("bind ") + bindAddress + ":33360: " + std::strerror(errno);
    ::close(fd);
    return fail(why);
  }
  return std::unique_ptr<NdcpResponder>(new NdcpResponder(fd, std::move(cameras), faults));
}

NdcpResponder::NdcpResponder(int fd, std::vector<NdcpCamera> cameras, NdcpFaults faults)
    : fd_(fd), core_(std::move(cameras), faults) {
  thread_ = std::thread([this] { Run(); });
}

NdcpResponder::~NdcpResponder() {
  // The thread must be gone before the descriptor closes, or it could poll a number that has been
  // reused.
  Stop();
  ::close(fd_);
}

void NdcpResponder::Stop() {
  stop_.store(true);
  // The joinable check lets Stop run again from the destructor after an explicit call.
  if (thread_.joinable()) thread_.join();
}

void NdcpResponder::Run() {
  std::uint8_t buffer[65536];
  while (!stop_.load()) {
    pollfd entry{fd_, POLLIN, 0};
    // The 50 ms timeout bounds how long an idle loop takes to notice the stop flag.
    if (::poll(&entry, 1, 50) <= 0) continue;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got <= 0) continue;
    for (const NdcpOutgoing& reply : core_.Handle(buffer, static_cast<std::size_t>(got))) {
      // A late answer waits in short steps so that a stop request is still noticed.
      const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delayMilliseconds);
      while (!stop_.load() && std::chrono::steady_clock::now() < due) ::usleep(10000);
      if (stop_.load()) return;
      (void)::sendto(fd_, reply.bytes.data(), reply.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&from),
                     fromLength);
    }
  }
}

}  // namespace gw::camsim
