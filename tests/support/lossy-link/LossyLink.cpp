/*
 * Runs a small RTSP relay on one thread around a poll loop. Accepting a client opens a matching
 * connection to the camera; from then on RTSP bytes are cut into whole messages, and each UDP
 * SETUP gets a port pair that stands between camera and client. Datagrams arriving on a pair go
 * into a queue ordered by due time, and the loop sends them on when that time comes. Connections,
 * pairs and the queue belong to the relay thread alone, so only the counts need the mutex and the
 * stop flag is atomic.
 */
#include "LossyLink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <list>
#include <mutex>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace gw::test {
namespace {

using Clock = std::chrono::steady_clock;

// Tested after a read is appended and before whole messages are taken out, so a single message
// longer than this closes its connection.
constexpr std::size_t kMaxPending = 256u << 10;  // RTSP bytes waiting in one direction
constexpr std::size_t kMaxInFlight = 20000;      // datagrams on their way
// Above the largest IPv4 UDP payload (65,507 bytes), so a read never cuts a datagram short.
constexpr std::size_t kMaxDatagram = 65536;

// Sole owner of a descriptor, -1 meaning none. It can be moved but not copied, so no descriptor is
// closed twice.
class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(Socket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Socket& operator=(Socket&& o) noexcept {
    // The old descriptor goes to the source and is closed when that object dies.
    std::swap(fd_, o.fd_);
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// In host byte order, 0 on failure.
std::uint16_t portOf(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

// Port 0 lets the kernel choose; failure gives an empty Socket. The buffer size is a request whose
// result is ignored, since a smaller buffer still works.
Socket boundUdp(std::uint16_t port) {
  Socket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const sockaddr_in a = loopback(port);
  if (s.get() < 0 || ::bind(s.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return Socket();
  // A key picture arrives in a burst: room for it while the relay thread is busy.
  const int buffer = 4 << 20;
  ::setsockopt(s.get(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  return s;
}

// The RTP and RTCP ports the relay gives a client's SETUP: an even port and the one above.
struct UdpPair {
  Socket rtp, rtcp;
  std::uint16_t rtpPort = 0;
  sockaddr_in clientRtp{}, clientRtcp{};
  std::uint16_t clientRtpPort = 0, clientRtcpPort = 0;
  int track = 0;
  std::uint64_t id = 0;  // never reused, unlike socket numbers
};

// Takes what the kernel offers until an even port has a free neighbour: 40001 is turned down,
// 40000 is taken if 40001 can be bound too. A rejected socket closes at the end of its attempt,
// and `pair` is changed only on success.
bool openPair(UdpPair& pair) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    Socket first = boundUdp(0);
    if (first.get() < 0) return false;
    const std::uint16_t port = portOf(first.get());
    if (port % 2 != 0 || port == 65535) continue;
    Socket second = boundUdp(std::uint16_t(port + 1));
    if (second.get() < 0) continue;
    pair.rtp = std::move(first);
    pair.rtcp = std::move(second);
    pair.rtpPort = port;
    return true;
  }
  return false;
}

struct Connection {
  Socket client, camera;
  std::string fromClient, fromCamera;  // bytes not yet forwarded whole
  // A list, because the poll loop holds pointers to pairs while a SETUP adds another.
  std::list<UdpPair> pairs;
  int setups = 0;
  // Set during a pass over the sockets; the connection is removed only after the pass, when no
  // pointers to it remain in use.
  bool closed = false;
};

struct Delivery {
  Clock::time_point due;
  std::uint64_t order;  // datagrams due at the same moment keep their order
  // An id and not a pointer, since the pair may be gone by the time the datagram is due.
  std::uint64_t pair;
  bool rtp;
  std::vector<std::uint8_t> bytes;
  // With std::greater this puts the earliest datagram on top of the queue; of two due together,
  // order 7 leaves before order 8.
  bool operator>(const Delivery& o) const { return due != o.due ? due > o.due : order > o.order; }
};

// Both sides go through unsigned char because tolower is undefined for negative values.
bool startsWithNoCase(std::string_view line, std::string_view word) {
  if (line.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  return true;
}

// The length of the first whole RTSP message or interleaved frame in `buffer`, 0 if none yet.
std::size_t messageLength(const std::string& buffer) {
  if (buffer.empty()) return 0;
  if (buffer[0] == '$') {
    if (buffer.size() < 4) return 0;
    // The length is two bytes, high byte first, and leaves out the four-byte prefix: 0x05 0xDC
    // gives 4 + 1500 = 1504.
    const std::size_t length = 4 + (std::size_t(std::uint8_t(buffer[2])) << 8 | std::uint8_t(buffer[3]));
    return buffer.size() >= length ? length : 0;
  }
  const std::size_t end = buffer.find("\r\n\r\n");
  if (end == std::string::npos) return 0;
  std::size_t body = 0;
  for (std::size_t at = 0; at < end;) {
    // Always found, at `end` at the latest, because the blank line itself starts with a line
    // break.
    const std::size_t next = buffer.find("\r\n", at);
    const std::string_view line(buffer.data() + at, next - at);
    // 15 is the length of "Content-Length:". The copy gives strtoul the terminator a string_view
    // lacks; it skips leading spaces itself.
    if (startsWithNoCase(line, "Content-Length:")) body = std::strtoul(std::string(line.substr(15)).c_str(), nullptr, 10);
    at = next + 2;
  }
  // With the head ending at 100 and a body of 20 the message is 124 bytes; until they are all
  // there the answer is 0 and the bytes stay buffered.
  return buffer.size() >= end + 4 + body ? end + 4 + body : 0;
}

// In the Transport header of `message`'s head, "client_port=A-B" replaced by what `swap` makes
// of A and B (nothing when it returns false).
template <typename Swap>
std::string rewriteClientPorts(std::string message, Swap swap) {
  const std::size_t headEnd = message.find("\r\n\r\n");
  for (std::size_t at = 0; at < headEnd;) {
    const std::size_t next = message.find("\r\n", at);
    const std::string_view line(message.data() + at, next - at);
    // An interleaved transport carries its media over the RTSP connection, so it has no UDP ports
    // to replace.
    if (startsWithNoCase(line, "Transport:") && line.find("interleaved") == std::string_view::npos) {
      const std::size_t key = line.find("client_port=");
      if (key != std::string_view::npos) {
        const std::size_t from = at + key + 12;
        std::size_t to = from;
        while (to < next && (std::isdigit(static_cast<unsigned char>(message[to])) || message[to] == '-')) ++to;
        const std::string ports = message.substr(from, to - from);
        unsigned a = 0, b = 0;
        if (std::sscanf(ports.c_str(), "%u-%u", &a, &b) == 2 || std::sscanf(ports.c_str(), "%u", &a) == 1) {
          // A lone port implies the next one for RTCP: "5000" is read as 5000-5001.
          if (b == 0) b = a + 1;
          std::uint16_t na = 0, nb = 0;
          if (swap(std::uint16_t(a), std::uint16_t(b), na, nb)) {
            const std::string replacement = std::to_string(na) + "-" + std::to_string(nb);
            message.replace(from, to - from, replacement);
            // Must return here: the replacement may change the message's length, so `headEnd`,
            // `next` and `line` no longer fit it.
            return message;
          }
        }
      }
    }
    at = next + 2;
  }
  return message;
}

bool sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE and could end the whole
    // test process. A short send is continued from where it stopped.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) return false;
      continue;
    }
    if (n <= 0) return false;
    sent += std::size_t(n);
  }
  return true;
}

}  // namespace

struct LossyLink::State {
  Settings settings;
  Socket listener;
  Socket wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  std::uint16_t port = 0;
  // A list, so accepting a connection leaves the poll loop's pointers to the others valid.
  std::list<Connection> connections;
  // Connections made since the start, never lowered, so a closed one still counts towards
  // `maxConnections`.
  int accepted = 0;
  std::priority_queue<Delivery, std::vector<Delivery>, std::greater<>> inFlight;
  std::uint64_t order = 0;
  std::uint64_t pairs = 0;
  // Serves both loss and jitter, drawn from in the order the relay reads datagrams; an extra draw
  // shifts all later results.
  std::mt19937_64 random;
  std::atomic<bool> stop{false};
  mutable std::mutex mutex;
  Counts counts;  // under mutex
  std::thread thread;

  void run();
  void accept();
  bool forward(Connection& c, bool fromClient);
  void receive(UdpPair& pair, bool rtp);
  void deliverDue();
};

// On failure `port` stays 0 and no thread starts, which is what ok() reports.
LossyLink::LossyLink(Settings settings) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.settings = std::move(settings);
  s.random.seed(s.settings.seed);
  s.listener = Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in a = loopback(0);
  if (s.listener.get() < 0 || s.wake.get() < 0 ||
      ::bind(s.listener.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(s.listener.get(), 8) != 0)
    return;
  s.port = portOf(s.listener.get());
  // Last, because the thread uses everything set above. The reference stays good because State
  // lives on the heap and the destructor joins the thread first.
  s.thread = std::thread([&s] { s.run(); });
}

LossyLink::~LossyLink() {
  State& s = *state_;
  // Set before the wake-up is written, so the thread sees it when poll returns. Without the write,
  // an idle relay would sleep on and the join would hang.
  s.stop = true;
  const std::uint64_t one = 1;
  if (s.wake.get() >= 0) (void)!::write(s.wake.get(), &one, sizeof one);
  if (s.thread.joinable()) s.thread.join();
}

bool LossyLink::ok() const { return state_->port != 0; }
std::uint16_t LossyLink::port() const { return state_->port; }

LossyLink::Counts LossyLink::counts() const {
  std::lock_guard lock(state_->mutex);
  return state_->counts;
}

void LossyLink::State::run() {
  std::vector<pollfd> fds;
  struct Source {
    Connection* connection;
    UdpPair* pair;
    bool second;  // the camera's side of a connection; a pair's RTCP socket
  };
  // Runs parallel to `fds`, entry for entry; the empty entries for the wake-up and the listener
  // keep the indexes equal.
  std::vector<Source> sources;
  while (!stop) {
    fds.clear();
    sources.clear();
    fds.push_back({wake.get(), POLLIN, 0});
    sources.push_back({nullptr, nullptr, false});
    fds.push_back({listener.get(), POLLIN, 0});
    sources.push_back({nullptr, nullptr, false});
    for (Connection& c : connections) {
      fds.push_back({c.client.get(), POLLIN, 0});
      sources.push_back({&c, nullptr, false});
      fds.push_back({c.camera.get(), POLLIN, 0});
      sources.push_back({&c, nullptr, true});
      for (UdpPair& p : c.pairs) {
        fds.push_back({p.rtp.get(), POLLIN, 0});
        sources.push_back({&c, &p, false});
        fds.push_back({p.rtcp.get(), POLLIN, 0});
        sources.push_back({&c, &p, true});
      }
    }
    int timeout = -1;
    if (!inFlight.empty()) {
      const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(inFlight.top().due - Clock::now());
      // Rounded up to whole milliseconds: 1,500 µs waits 2 ms. Rounding down would make the last
      // fraction a zero timeout and spin the loop until the datagram is due.
      timeout = wait.count() <= 0 ? 0 : int((wait.count() + 999) / 1000);
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    deliverDue();
    if (fds[1].revents & POLLIN) accept();
    for (std::size_t i = 2; i < fds.size(); ++i) {
      // Hang-ups and errors are read too: recv then reports the end and the connection closes.
      // Left unread, they would make every poll return at once.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const Source& source = sources[i];
      // An earlier socket in this same pass may have closed the connection.
      if (source.connection->closed) continue;
      if (source.pair) receive(*source.pair, !source.second);
      else if (!forward(*source.connection, !source.second)) source.connection->closed = true;
    }
    // Only now, since `sources` points into the list. Removal closes both RTSP sockets and all the
    // connection's pairs.
    connections.remove_if([](const Connection& c) { return c.closed; });
    // A second time, so a datagram with no delay leaves in the pass that read it.
    deliverDue();
  }
}

void LossyLink::State::accept() {
  Socket client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  // The client is accepted before the limit is checked, and returning closes it. Left waiting, it
  // would keep the listener readable and the loop spinning.
  if (client.get() < 0 || accepted >= settings.maxConnections) return;
  Socket camera(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in a = loopback(settings.cameraPort);
  if (camera.get() < 0 || ::connect(camera.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return;
  ++accepted;
  Connection& c = connections.emplace_back();
  c.client = std::move(client);
  c.camera = std::move(camera);
}

// Reads what one side sent and passes on every whole message, its client ports swapped.
bool LossyLink::State::forward(Connection& c, bool fromClient) {
  char chunk[16384];
  const ssize_t n = ::recv(fromClient ? c.client.get() : c.camera.get(), chunk, sizeof chunk, 0);
  // Zero is the peer's orderly end; false makes the loop close both sides.
  if (n <= 0) return n < 0 && (errno == EINTR || errno == EAGAIN);
  std::string& buffer = fromClient ? c.fromClient : c.fromCamera;
  buffer.append(chunk, std::size_t(n));
  if (buffer.size() > kMaxPending) return false;
  // One read may hold several messages, or only part of one, which waits for the next read.
  while (const std::size_t length = messageLength(buffer)) {
    std::string message = buffer.substr(0, length);
    buffer.erase(0, length);
    if (message[0] != '$') {
      // A client asking for 5000-5001 may get the pair 40000-40001: the camera is told
      // 40000-40001, and its reply is turned back to 5000-5001 below.
      if (fromClient) {
        message = rewriteClientPorts(std::move(message), [&](std::uint16_t a, std::uint16_t b, std::uint16_t& na,
                                                             std::uint16_t& nb) {
          UdpPair pair;
          if (!openPair(pair)) return false;
          pair.clientRtpPort = a;
          pair.clientRtcpPort = b;
          pair.clientRtp = loopback(a);
          pair.clientRtcp = loopback(b);
          // Counts only SETUPs that were given a pair; an interleaved one does not raise it.
          pair.track = c.setups++;
          pair.id = ++pairs;
          na = pair.rtpPort;
          nb = std::uint16_t(pair.rtpPort + 1);
          c.pairs.push_back(std::move(pair));
          return true;
        });
      } else {
        message = rewriteClientPorts(std::move(message), [&](std::uint16_t a, std::uint16_t, std::uint16_t& na,
                                                             std::uint16_t& nb) {
          for (const UdpPair& pair : c.pairs) {
            if (pair.rtpPort != a) continue;
            na = pair.clientRtpPort;
            nb = pair.clientRtcpPort;
            return true;
          }
          // Ports that are not one of this connection's pairs stay as the camera wrote them.
          return false;
        });
      }
    }
    if (!sendAll(fromClient ? c.camera.get() : c.client.get(), message)) return false;
  }
  return true;
}

void LossyLink::State::receive(UdpPair& pair, bool rtp) {
  std::vector<std::uint8_t> bytes(kMaxDatagram);
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  const ssize_t n = ::recvfrom(rtp ? pair.rtp.get() : pair.rtcp.get(), bytes.data(), bytes.size(), 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (n <= 0) return;
  // What the client sends to these ports goes nowhere: the camera's own ports take its RTCP.
  if (ntohs(from.sin_port) == (rtp ? pair.clientRtpPort : pair.clientRtcpPort)) return;
  bytes.resize(std::size_t(n));
  // Anything but RTP version 2 with a full fixed header skips the rule, the loss and the counts,
  // but is still delayed and sent on.
  if (rtp && bytes.size() >= 12 && (bytes[0] >> 6) == 2) {
    // The low four bits count the contributing sources, four bytes each: two of them make the
    // header 20 bytes.
    std::size_t header = 12 + 4 * std::size_t(bytes[0] & 0x0f);
    if ((bytes[0] & 0x10) && bytes.size() >= header + 4)
      header += 4 + 4 * (std::size_t(bytes[header + 2]) << 8 | bytes[header + 3]);
    // The lengths come from the datagram and may point past its end; without the limit the payload
    // size would wrap around.
    header = std::min(header, bytes.size());
    Datagram d;
    d.track = pair.track;
    d.sequence = std::uint16_t(bytes[2] << 8 | bytes[3]);
    d.timestamp = std::uint32_t(bytes[4]) << 24 | std::uint32_t(bytes[5]) << 16 | std::uint32_t(bytes[6]) << 8 | bytes[7];
    d.marker = (bytes[1] & 0x80) != 0;
    // Views `bytes`, so a rule must not keep it after returning.
    d.payload = std::span<const std::uint8_t>(bytes.data() + header, bytes.size() - header);
    // Decided before the mutex is taken, so a rule may call counts(). The draw is from 0 up to but
    // not including 1: a loss of 0 drops nothing, 1 everything.
    const bool drop = settings.rule ? settings.rule(d) : std::uniform_real_distribution<double>(0, 1)(random) < settings.loss;
    std::lock_guard lock(mutex);
    ++counts.datagrams;
    if (drop) {
      ++counts.dropped;
      return;
    }
  }
  // A datagram turned away here is not added to `dropped`.
  if (inFlight.size() >= kMaxInFlight) return;
  const int spread = std::max(0, settings.jitterMs) * 1000;
  // In microseconds: 50 ± 30 ms gives 20,000 to 80,000. Where the jitter exceeds the delay,
  // negative results become 0.
  const int delayUs = std::max(0, settings.delayMs * 1000 + std::uniform_int_distribution<int>(-spread, spread)(random));
  inFlight.push({Clock::now() + std::chrono::microseconds(delayUs), order++, pair.id, rtp, std::move(bytes)});
}

void LossyLink::State::deliverDue() {
  // Read once, so datagrams falling due meanwhile wait for the next call.
  const Clock::time_point now = Clock::now();
  while (!inFlight.empty() && inFlight.top().due <= now) {
    const Delivery& d = inFlight.top();
    // The datagrams of a pair that went with its connection go nowhere.
    for (const Connection& c : connections) {
      for (const UdpPair& p : c.pairs) {
        if (p.id != d.pair) continue;
        const sockaddr_in& to = d.rtp ? p.clientRtp : p.clientRtcp;
        ::sendto(d.rtp ? p.rtp.get() : p.rtcp.get(), d.bytes.data(), d.bytes.size(), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
      }
    }
    // Only after sending, as `d` refers to the top entry; it goes whether or not its pair was
    // found.
    inFlight.pop();
  }
}

}  // namespace gw::test
