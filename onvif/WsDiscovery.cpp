/*
 * Runs one camera search from start to end on the calling thread. It picks the usable IPv4
 * interfaces, sends one Probe through each of them from a single UDP socket, then alternates
 * between repeating the Probe and draining replies until time runs out or the stop flag is set.
 * Parsed matches go into the directory under the sender's IP address. The flag, the directory and
 * the datagram count are never reset here, so a second run on the same object continues from the
 * first.
 */
#include "onvif/WsDiscovery.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace gw::onvif {

namespace {

class Socket {
 public:
  // Non-blocking mode is what ends the drain loop in run(): once the queue is empty, recvfrom
  // fails at once instead of waiting.
  Socket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Two copies would close the same descriptor twice, the second time perhaps after its number had
  // been reused.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The IPv4 addresses of the interfaces a Probe leaves by: up, multicast-capable, not loopback.
std::vector<in_addr> probeInterfaces() {
  std::vector<in_addr> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (const ifaddrs* e = list; e; e = e->ifa_next) {
    if (!e->ifa_addr || e->ifa_addr->sa_family != AF_INET) continue;
    if (!(e->ifa_flags & IFF_UP) || !(e->ifa_flags & IFF_MULTICAST) || (e->ifa_flags & IFF_LOOPBACK)) continue;
    out.push_back(reinterpret_cast<const sockaddr_in*>(e->ifa_addr)->sin_addr);
    if (out.size() >= 32) break;
  }
  freeifaddrs(list);
  return out;
}

// True when at least one interface took the whole datagram, so a single failing interface does not
// end the search. The outgoing interface is a setting of the shared socket and has to be set again
// before each send.
bool sendProbe(int fd, const std::vector<in_addr>& interfaces, const QByteArray& probe) {
  sockaddr_in group{};
  group.sin_family = AF_INET;
  group.sin_port = htons(kWsDiscoveryPort);
  inet_pton(AF_INET, kWsDiscoveryGroup, &group.sin_addr);
  bool sent = false;
  for (const in_addr& address : interfaces) {
    if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof address) != 0) continue;
    sent |= ::sendto(fd, probe.constData(), size_t(probe.size()), 0, reinterpret_cast<const sockaddr*>(&group),
                     sizeof group) == probe.size();
  }
  return sent;
}

}  // namespace

bool WsDiscovery::run(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  Socket socket;
  if (socket.fd() < 0) return false;
  const unsigned char ttl = 1;  // the local network only
  (void)::setsockopt(socket.fd(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
  const int receiveBuffer = 1 << 20;
  (void)::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);

  const std::vector<in_addr> interfaces = probeInterfaces();
  if (interfaces.empty()) return false;  // nowhere to probe: nothing to wait for
  const QByteArray probe = probeMessage(newMessageId());
  const auto start = Clock::now();
  // Measured from the start, not from the previous send: with a limit of 2 seconds only the first
  // repeat goes out.
  const std::chrono::milliseconds repeats[] = {std::chrono::milliseconds(1000), std::chrono::milliseconds(3000)};
  std::size_t nextRepeat = 0;
  bool anySent = sendProbe(socket.fd(), interfaces, probe);

  std::vector<char> buffer(65536);
  while (!stop_.load() && Clock::now() - start < limit) {
    if (nextRepeat < std::size(repeats) && Clock::now() - start >= repeats[nextRepeat]) {
      anySent |= sendProbe(socket.fd(), interfaces, probe);
      ++nextRepeat;
    }
    pollfd entry{socket.fd(), POLLIN, 0};
    if (::poll(&entry, 1, 50) <= 0) continue;
    // Drain what has arrived, a bounded number per wake so that stop() stays prompt.
    for (int i = 0; i < 256 && !stop_.load(); ++i) {
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      const ssize_t got =
          ::recvfrom(socket.fd(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (got <= 0) break;
      // Past the caps the loop still reads, so the socket's queue empties, but it skips the
      // parsing and leaves the count alone.
      if (datagrams_ >= kMaxDatagrams || directory_.full()) continue;  // read and dropped
      ++datagrams_;
      const std::optional<QList<ProbeMatch>> matches = parseProbeMatches(QByteArrayView(buffer.data(), got));
      if (!matches) continue;
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      for (const ProbeMatch& m : *matches) directory_.add(QString::fromLatin1(text), m);
    }
  }
  return anySent;
}

}  // namespace gw::onvif
