/*
 * Runs the simulated cameras' network side on one thread. Run polls the HTTP listeners and the
 * discovery socket; Serve reads one request per connection, gets its answer from AnswerSoap and
 * sends it, while a pull with nothing to report is parked in waiting_ until AnswerWaitingPulls
 * finishes it. Probes go through AnswerProbe, which replies directly or queues the reply in
 * pending_ for SendDueAnswers. ReportMotion and EventCounts may be called from other threads, so
 * the event states and waiting_ are guarded by eventsLock_.
 */
#include "camsim/OnvifResponder.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "OnvifSoap.h"

namespace gw::camsim {

namespace {

constexpr std::uint16_t kDiscoveryPort = 3702;
// Bounds both the announced body length and the bytes collected for one request.
constexpr std::size_t kMaxRequest = 64 * 1024;
// Sent in the 401 challenge and compared again by DigestAuthorized, so both must use this one
// string.
const char* kRealm = "camsim-onvif";

// The test network of the namespace tests; nothing outside it is ever answered.
bool InTestNetwork(in_addr address) { return (ntohl(address.s_addr) & 0xFFFFFF00u) == 0xC0000200u; }

// Gives a listening socket that the caller owns, or -1 with `error` set. It is non-blocking so
// that accept4 cannot hang Run when a client has gone between poll and accept.
int ListenOn(const std::string& host, int port, std::string* error) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &local.sin_addr) != 1) {
    *error = "bad address " + host;
    return -1;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // SO_REUSEADDR lets a restarted simulator bind a port whose old connections are still in
  // TIME_WAIT.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, 16) != 0) {
    *error = "ONVIF service port " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

// True only inside one of the test namespaces that tests/ndcp/netns-run makes (named "gw…",
// bound under /run/netns by `ip netns`): the machine's own network, whatever its addresses,
// never hears the simulator.
bool InTestNamespace() {
  // A network namespace is identified by the device and inode of its file, so the process's own
  // entry is compared with the ones bound under /run/netns. If either place cannot be read the
  // answer is false, which keeps discovery off.
  struct stat own {};
  if (::stat("/proc/self/ns/net", &own) != 0) return false;
  DIR* dir = ::opendir("/run/netns");
  if (!dir) return false;
  bool found = false;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strncmp(e->d_name, "gw", 2) != 0) continue;
    struct stat named {};
    const std::string path = std::string("/run/netns/") + e->d_name;
    if (::stat(path.c_str(), &named) == 0 && named.st_ino == own.st_ino && named.st_dev == own.st_dev) found = true;
  }
  ::closedir(dir);
  return found;
}

// UDP 3702, joined to the discovery group on every interface of the test network; -1 when
// there is none (then discovery stays off).
int DiscoverySocket() {
  // Asked before a socket exists, so outside the test namespaces port 3702 is not even opened.
  if (!InTestNamespace()) return -1;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kDiscoveryPort);
  // Bound to the wildcard address because on Linux a socket bound to an interface's own address
  // would not receive datagrams sent to the multicast group. AnswerProbe therefore filters by
  // sender.
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    ::close(fd);
    return -1;
  }
  int joined = 0;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (const ifaddrs* e = list; e; e = e->ifa_next) {
      // getifaddrs also lists interfaces without an address, where ifa_addr is null.
      if (!e->ifa_addr || e->ifa_addr->sa_family != AF_INET || !(e->ifa_flags & IFF_UP)) continue;
      const in_addr address = reinterpret_cast<const sockaddr_in*>(e->ifa_addr)->sin_addr;
      if (!InTestNetwork(address)) continue;
      ip_mreq group{};
      inet_pton(AF_INET, "239.255.255.250", &group.imr_multiaddr);
      group.imr_interface = address;
      // A failed join on one interface does not stop the others; later only zero or non-zero
      // matters.
      if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) == 0) ++joined;
    }
    freeifaddrs(list);
  }
  if (joined == 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads one HTTP request (head and a body of Content-Length bytes) within two seconds.
bool ReadRequest(int fd, std::string& head, std::string& body) {
  std::string data;
  // One thread serves all cameras, so a client that stalls may hold it only this long. The poll
  // below waits 100 ms at a time so that this limit is noticed.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::size_t headEnd = std::string::npos;
  std::size_t length = 0;
  // Completeness is tested at the top of a round, after this condition, so head and body together
  // must also fit in kMaxRequest.
  while (std::chrono::steady_clock::now() < until && data.size() <= kMaxRequest) {
    if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
      head = data.substr(0, headEnd);
      // Header names are case-insensitive, so the search runs on a lower-case copy while `head`
      // keeps its original text for HeaderValue.
      std::string lower = head;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const std::size_t at = lower.find("\r\ncontent-length:");
      // 17 is the length of "\r\ncontent-length:"; strtoul skips blanks before the number. Without
      // the header the body counts as empty.
      length = at == std::string::npos ? 0 : std::strtoul(lower.c_str() + at + 17, nullptr, 10);
      if (length > kMaxRequest) return false;
    }
    // The 4 is the blank line's "\r\n\r\n": a head of 200 bytes with a length of 500 is complete
    // at 704 bytes. Bytes beyond that are dropped, as each connection carries one request.
    if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length) {
      body = data.substr(headEnd + 4, length);
      return true;
    }
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 100) <= 0) continue;
    char chunk[4096];
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    // The peer closed or the read failed before the request was complete.
    if (got <= 0) return false;
    data.append(chunk, static_cast<std::size_t>(got));
  }
  return false;
}

// `name` must be given in lower case. The position is found in a lower-case copy, but the value is
// cut from the original, because Digest values are case-sensitive. A missing header gives "".
std::string HeaderValue(const std::string& head, const std::string& name) {
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return "";
  // Skips "\r\n" and the colon as well as the name, hence 3.
  std::size_t start = at + name.size() + 3;
  while (start < head.size() && head[start] == ' ') ++start;
  const std::size_t end = head.find("\r\n", start);
  return head.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The sockets are non-blocking, so one send may take only part of the text; the loop goes on from
// `sent`. It gives up without a report after two seconds or on a real error, and the caller closes
// the connection either way.
void SendAll(int fd, const std::string& text) {
  std::size_t sent = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (sent < text.size() && std::chrono::steady_clock::now() < until) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE, which
    // would end the process by default.
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
    pollfd entry{fd, POLLOUT, 0};
    ::poll(&entry, 1, 100);
  }
}

}  // namespace

// The vectors and sockets are set up before the thread starts, because Run reads cameras_,
// listeners_ and udp_ without a lock. The same index stands for the same camera in cameras_,
// events_ and listeners_.
std::unique_ptr<OnvifResponder> StartOnvifResponder(std::vector<OnvifCamera> cameras, OnvifSettings settings,
                                                    std::string* error) {
  std::unique_ptr<OnvifResponder> r(new OnvifResponder());
  r->cameras_ = std::move(cameras);
  r->settings_ = settings;
  for (std::size_t i = 0; i < r->cameras_.size(); ++i) {
    r->events_.push_back(std::make_unique<EventState>());
    r->events_.back()->grantSeconds = std::max(1, settings.grantSeconds);
  }
  for (const OnvifCamera& c : r->cameras_) {
    const int fd = ListenOn(c.host, c.servicePort, error);
    if (fd < 0) return nullptr;  // the destructor closes the ones already open
    r->listeners_.push_back(fd);
  }
  // -1 is no error here: the HTTP services run without discovery.
  r->udp_ = DiscoverySocket();
  // The raw pointer stays valid because moving the unique_ptr does not move the object, and the
  // destructor joins the thread before the members go.
  r->thread_ = std::thread([raw = r.get()] { raw->Run(); });
  return r;
}

// The thread is joined before a descriptor is closed, since Run may still be using them. After a
// failed start there is no thread to join, and only the listeners opened so far are closed.
OnvifResponder::~OnvifResponder() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  for (const WaitingPull& w : waiting_) ::close(w.fd);
  for (int fd : listeners_) ::close(fd);
  if (udp_ >= 0) ::close(udp_);
}

void OnvifResponder::Run() {
  std::vector<pollfd> entries;
  // Listeners come first and the discovery socket last, so an entry's index is also the camera's
  // index for Serve.
  for (int fd : listeners_) entries.push_back({fd, POLLIN, 0});
  if (udp_ >= 0) entries.push_back({udp_, POLLIN, 0});
  while (!stop_.load()) {
    AnswerWaitingPulls(false);
    SendDueAnswers();
    // The wait is at most 50 ms, which bounds how long an idle thread takes to notice stop_, a
    // reported motion or an expired pull.
    if (::poll(entries.data(), entries.size(), MsUntilNextAnswer()) <= 0) continue;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!(entries[i].revents & POLLIN)) continue;
      if (entries[i].fd == udp_) {
        AnswerProbe();
        continue;
      }
      // The non-blocking flag is asked for here because Linux does not pass it on from the
      // listener. Further clients stay in the backlog and poll reports them again.
      const int client = ::accept4(entries[i].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (client < 0) continue;
      // On false the socket belongs to waiting_, and AnswerWaitingPulls or the destructor closes
      // it.
      if (Serve(client, i)) ::close(client);
    }
  }
}

namespace {

void SendSoap(int fd, int status, const std::string& body) {
  const char* reason = status == 200 ? "OK" : status == 400 ? "Bad Request" : "Error";
  SendAll(fd, "HTTP/1.1 " + std::to_string(status) + " " + reason +
                  "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

}  // namespace

// Only raises counters; the messages are built when the responder's thread answers a pull. A
// camera without subscriptions keeps no trace of the motion, and an unknown index is ignored.
void OnvifResponder::ReportMotion(std::size_t camera) {
  std::lock_guard lock(eventsLock_);
  if (camera >= events_.size()) return;
  for (auto& [id, subscription] : events_[camera]->subscriptions) ++subscription.pendingMotions;
}

OnvifEventCounts OnvifResponder::EventCounts(std::size_t camera) const {
  std::lock_guard lock(eventsLock_);
  OnvifEventCounts counts;
  if (camera >= events_.size()) return counts;
  const EventState& e = *events_[camera];
  // Expiry times are kept in the camera's shifted clock, so the comparison needs the same offset.
  const long long now = static_cast<long long>(std::time(nullptr)) + settings_.clockOffsetSeconds;
  for (const auto& [id, subscription] : e.subscriptions)
    if (subscription.expires >= now) ++counts.subscriptions;
  counts.created = e.created;
  counts.renewals = e.renewals;
  counts.pulls = e.pulls;
  // This runs on the caller's thread, so changes to waiting_ must stay under eventsLock_ while the
  // responder's thread runs.
  for (const WaitingPull& w : waiting_) counts.waitingPulls += w.camera == camera ? 1 : 0;
  return counts;
}

// Pulls that waited get their answer once motion came for them, their time is up, or (`all`)
// the responder ends.
void OnvifResponder::AnswerWaitingPulls(bool all) {
  const auto now = std::chrono::steady_clock::now();
  const long long cameraNow = static_cast<long long>(std::time(nullptr)) + settings_.clockOffsetSeconds;
  std::lock_guard lock(eventsLock_);
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    EventState& events = *events_[it->camera];
    const auto s = events.subscriptions.find(it->subscription);
    const bool gone = s == events.subscriptions.end();
    // A pull whose subscription was removed in the meantime is answered now, without messages.
    // With two pulls waiting on one subscription, the earlier takes the motions and resets the
    // count, and the later goes on waiting.
    if (!all && !gone && s->second.pendingMotions == 0 && now < it->until) {
      ++it;
      continue;
    }
    SendSoap(it->fd, 200, PullAnswer(cameras_[it->camera], events, it->subscription, cameraNow));
    ::close(it->fd);
    it = waiting_.erase(it);
  }
}

// True tells Run to close the socket, also when the request was incomplete and got no answer.
bool OnvifResponder::Serve(int fd, std::size_t index) {
  const OnvifCamera& camera = cameras_[index];
  std::string head, body;
  if (!ReadRequest(fd, head, body)) return true;
  // From "POST /onvif/device_service HTTP/1.1" this takes "POST" and "/onvif/device_service".
  const std::string method = head.substr(0, head.find(' '));
  const std::size_t pathStart = head.find(' ') + 1;
  const std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
  if (method != "POST") {
    SendAll(fd, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return true;
  }
  // Digest belongs to HTTP, so it is checked before the body is parsed and covers
  // GetSystemDateAndTime too. UsernameToken sits inside the SOAP text and is left to AnswerSoap.
  if (settings_.auth == OnvifAuth::HttpDigest &&
      !DigestAuthorized(HeaderValue(head, "authorization"), camera, kRealm, method)) {
    // Four numbers of eight hex digits each, plus the terminating null: 33 characters.
    char nonce[33];
    std::snprintf(nonce, sizeof nonce, "%08x%08x%08x%08x", static_cast<unsigned>(std::rand()),
                  static_cast<unsigned>(std::rand()), static_cast<unsigned>(std::time(nullptr)),
                  static_cast<unsigned>(index));
    SendAll(fd, std::string("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"") + kRealm +
                    "\", qop=\"auth\", nonce=\"" + nonce +
                    "\", algorithm=MD5\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return true;
  }
  const long long now = static_cast<long long>(std::time(nullptr)) + settings_.clockOffsetSeconds;
  SoapAnswer answer;
  {
    // AnswerSoap changes the same event state that ReportMotion and EventCounts use, so parsing
    // the action and parking the pull happen in one locked step.
    std::lock_guard lock(eventsLock_);
    answer = AnswerSoap(camera, settings_, ParseSoapRequest(body), now, path,
                        settings_.events ? events_[index].get() : nullptr);
    // At most 64 pulls wait at once; a further one is answered at once, empty.
    if (answer.wait && waiting_.size() < 64) {
      waiting_.push_back({fd, index, answer.subscription,
                          std::chrono::steady_clock::now() + std::chrono::seconds(answer.waitSeconds)});
      return false;
    }
    if (answer.wait) answer.body = PullAnswer(camera, *events_[index], answer.subscription, now);
  }
  // Sent after the lock is released, so a slow client here does not hold up ReportMotion or
  // EventCounts.
  SendSoap(fd, answer.status, answer.body);
  return true;
}

void OnvifResponder::AnswerProbe() {
  char buffer[65536];
  // Takes at most 64 datagrams per round, so that a burst of Probes cannot keep Run from the HTTP
  // listeners.
  for (int i = 0; i < 64; ++i) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got =
        ::recvfrom(udp_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    // The socket is non-blocking, so this is the normal end once the queue is drained.
    if (got <= 0) return;
    if (!InTestNetwork(from.sin_addr)) continue;
    const SoapRequest probe = ParseSoapRequest(std::string(buffer, static_cast<std::size_t>(got)));
    // Each camera answers as a device of its own, so one Probe can bring as many ProbeMatches as
    // there are cameras.
    for (const OnvifCamera& camera : cameras_) {
      const std::string match = ProbeMatchFor(camera, probe);
      if (match.empty()) continue;
      // Both copies carry the same text and thus the same MessageID, as a repeated datagram would.
      for (int copy = 0; copy < (settings_.answerTwice ? 2 : 1); ++copy) {
        if (settings_.answerDelayMs == 0) {
          (void)::sendto(udp_, match.data(), match.size(), 0, reinterpret_cast<const sockaddr*>(&from), fromLength);
        } else if (pending_.size() < 64) {
          // The delay is the same for every answer, so appending keeps pending_ sorted by due
          // time, which SendDueAnswers and MsUntilNextAnswer rely on. Beyond 64 queued answers
          // further ones are dropped.
          pending_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.answerDelayMs),
                              from, match});
        }
      }
    }
  }
}

// Sends the due answers at the front and stops at the first that is not: with answers due at 100,
// 100 and 130 ms and the clock at 110, two leave and the third stays.
void OnvifResponder::SendDueAnswers() {
  const auto now = std::chrono::steady_clock::now();
  std::size_t sent = 0;
  for (; sent < pending_.size() && pending_[sent].due <= now; ++sent) {
    const PendingAnswer& a = pending_[sent];
    (void)::sendto(udp_, a.text.data(), a.text.size(), 0, reinterpret_cast<const sockaddr*>(&a.to), sizeof a.to);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(sent));
}

int OnvifResponder::MsUntilNextAnswer() const {
  if (pending_.empty()) return 50;
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(pending_.front().due -
                                                                          std::chrono::steady_clock::now()).count();
  // The cast cuts off fractions, so one is added to avoid waking just too early: 12.7 ms left
  // becomes 12, then 13. An overdue answer gives 0 or 1, and long waits are cut to 50.
  return static_cast<int>(std::clamp<long long>(wait + 1, 0, 50));
}

}  // namespace gw::camsim
