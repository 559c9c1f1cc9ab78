/*
 * Runs one camera search on a single UDP socket: it lists the usable interfaces, sends the same
 * Probe out of each, then polls until the limit or stop(). A datagram has to get past the
 * AnswerBudget by its source address before it is parsed, and its matches then go into the
 * directory with a note of their origin. The interface list serves twice, to choose where to send
 * and to tell whether an answer came from a local network.
 */
#include "onvif/WsDiscovery.h"

#include "platform/UniqueFd.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace gw::onvif {

namespace {

// The address stays in network byte order, as setsockopt takes it, while the other two are in host
// order for comparing.
struct Interface {
  in_addr address;
  std::uint32_t network;  // address & mask, host byte order
  std::uint32_t mask;
};

// The IPv4 interfaces a Probe leaves by: up, multicast-capable, not loopback.
std::vector<Interface> probeInterfaces() {
  std::vector<Interface> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (const ifaddrs* e = list; e; e = e->ifa_next) {
    // ifa_addr is null for an interface without an address, so that test has to come before
    // sa_family is read.
    if (!e->ifa_addr || e->ifa_addr->sa_family != AF_INET) continue;
    if (!(e->ifa_flags & IFF_UP) || !(e->ifa_flags & IFF_MULTICAST) || (e->ifa_flags & IFF_LOOPBACK)) continue;
    const in_addr address = reinterpret_cast<const sockaddr_in*>(e->ifa_addr)->sin_addr;
    // Without a netmask all bits count, so only the interface's own address is on its network.
    const std::uint32_t mask =
        e->ifa_netmask ? ntohl(reinterpret_cast<const sockaddr_in*>(e->ifa_netmask)->sin_addr.s_addr) : 0xFFFFFFFFu;
    out.push_back({address, ntohl(address.s_addr) & mask, mask});
    // Leaves by break so that freeifaddrs still runs. Interfaces beyond the 32nd are neither
    // probed nor counted as local.
    if (out.size() >= 32) break;
  }
  freeifaddrs(list);
  return out;
}

// Takes the address in host byte order. With a /24 mask, 0xFFFFFF00, the last 8 bits are ignored.
bool onProbeNetwork(const std::vector<Interface>& interfaces, std::uint32_t address) {
  for (const Interface& i : interfaces)
    if ((address & i.mask) == i.network) return true;
  return false;
}

// True when at least one interface took the whole Probe; failures on the others are passed over.
bool sendProbe(int fd, const std::vector<Interface>& interfaces, const QByteArray& probe) {
  sockaddr_in group{};
  group.sin_family = AF_INET;
  group.sin_port = htons(kWsDiscoveryPort);
  inet_pton(AF_INET, kWsDiscoveryGroup, &group.sin_addr);
  bool sent = false;
  for (const Interface& i : interfaces) {
    // The option holds for every later send on the socket, so it is set anew before each one.
    // Sending after a failure would use the previous interface again.
    if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &i.address, sizeof i.address) != 0) continue;
    sent |= ::sendto(fd, probe.constData(), size_t(probe.size()), 0, reinterpret_cast<const sockaddr*>(&group),
                     sizeof group) == probe.size();
  }
  return sent;
}

}  // namespace

bool WsDiscovery::run(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.fd() < 0) return false;
  const unsigned char ttl = 1;  // the local network only
  (void)::setsockopt(socket.fd(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
  // Room for a burst of answers while the worker parses; the system caps it (rmem_max).
  const int receiveBuffer = 1 << 20;
  (void)::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  // The system's count of datagrams it dropped for a full buffer comes with each one read.
  const int on = 1;
  (void)::setsockopt(socket.fd(), SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);

  const std::vector<Interface> interfaces = probeInterfaces();
  if (interfaces.empty()) return false;  // nowhere to probe: nothing to wait for
  // One id serves the first Probe and both repeats, so an answer to any of them matches it.
  const QString probeId = newMessageId();
  const QByteArray probe = probeMessage(probeId);
  const auto start = Clock::now();
  // Counted from the start, not from the previous send: with a limit of 2 seconds only the first
  // repeat goes out.
  const std::chrono::milliseconds repeats[] = {std::chrono::milliseconds(1000), std::chrono::milliseconds(3000)};
  std::size_t nextRepeat = 0;
  bool anySent = sendProbe(socket.fd(), interfaces, probe);

  // Larger than the biggest UDP payload over IPv4 (65507 bytes), so no datagram is cut.
  std::vector<char> buffer(65536);
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(std::uint32_t))];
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
      iovec data{buffer.data(), buffer.size()};
      // Built afresh for each datagram because recvmsg overwrites the name and control lengths.
      msghdr message{};
      message.msg_name = &from;
      message.msg_namelen = sizeof from;
      message.msg_iov = &data;
      message.msg_iovlen = 1;
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      const ssize_t got = ::recvmsg(socket.fd(), &message, 0);
      // The socket is non-blocking, so an empty queue gives -1 at once and control returns to
      // poll.
      if (got <= 0) break;
      // The count runs from the socket's creation, so the newest value replaces the old one rather
      // than being added.
      for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL)
          std::memcpy(&systemDropped_, CMSG_DATA(c), sizeof systemDropped_);
      const std::uint32_t source = ntohl(from.sin_addr.s_addr);
      const bool onLink = onProbeNetwork(interfaces, source);
      if (budget_.take(source, onLink, Clock::now()) != AnswerBudget::Verdict::Read) continue;
      const std::optional<QList<ProbeMatch>> matches = parseProbeMatches(QByteArrayView(buffer.data(), got));
      if (!matches) continue;
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      const QString sourceIp = QString::fromLatin1(text);
      // A match that answers some other Probe is still added; the mismatch is only noted in its
      // origin.
      for (const ProbeMatch& m : *matches)
        directory_.add(sourceIp, m, AnswerOrigin{onLink, m.relatesTo == probeId});
    }
  }
  return anySent;
}

}  // namespace gw::onvif
