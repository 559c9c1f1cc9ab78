// A scripted hostile ONVIF service on loopback for tests and benchmarks: it answers every
// request with a reply that never ends (a body without a length, endless chunks, or a length
// far past any cap), on a thread of its own, so that it writes as fast as the connection takes
// it whatever the reader's thread does. Its send buffer is small (unless `sendBuffer` says
// otherwise; 0 leaves the system's, which grows to megabytes), so what it has written is what
// reached the reader's side of the connection. Bounded: `limit` bytes (64 MiB unless given) and
// 20 s per connection, plain POSIX sockets, ended and joined with the object.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gw::test {

class EndlessPeer {
 public:
  enum class Kind { UntilClose, Chunked, HugeLength };

  explicit EndlessPeer(Kind kind, long long limit = 64 << 20, int sendBuffer = 16 * 1024)
      : kind_(kind), limit_(limit), sendBuffer_(sendBuffer) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
      return;
    port_ = ntohs(local.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~EndlessPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  EndlessPeer(const EndlessPeer&) = delete;
  EndlessPeer& operator=(const EndlessPeer&) = delete;

  int port() const { return port_; }
  // Bytes written on each connection that has ended, in order.
  std::vector<long long> written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
  }

  static const char* name(Kind kind) {
    return kind == Kind::UntilClose ? "no length" : kind == Kind::Chunked ? "endless chunks" : "a length of 1 GB";
  }

 private:
  void run() {
    while (!stop_) {
      pollfd entry{listener_, POLLIN, 0};
      if (::poll(&entry, 1, 50) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const long long n = serve(fd);
      ::close(fd);
      std::lock_guard<std::mutex> lock(mutex_);
      written_.push_back(n);
    }
  }

  long long serve(int fd) {
    if (sendBuffer_ > 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer_, sizeof sendBuffer_);  // doubled
    const timeval wait{0, 100 * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string request;
    char in[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && !stop_ &&
           std::chrono::steady_clock::now() < until) {
      const ssize_t got = ::recv(fd, in, sizeof in, 0);
      if (got == 0) return 0;
      if (got > 0) request.append(in, std::size_t(got));
    }
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\n";
    if (kind_ == Kind::Chunked) head += "Transfer-Encoding: chunked\r\n";
    if (kind_ == Kind::HugeLength) head += "Content-Length: 1000000000\r\n";
    head += kind_ == Kind::Chunked ? "\r\n10\r\n<Envelope><Body>\r\n" : "\r\n<Envelope><Body>";
    std::string block(65536, 'x');
    if (kind_ == Kind::Chunked) block = "10000\r\n" + block + "\r\n";
    long long written = 0;
    std::string out = head;
    while (!stop_ && written < limit_ && std::chrono::steady_clock::now() < until) {
      const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      if (n <= 0) break;  // the reader closed the connection
      written += n;
      out.erase(0, std::size_t(n));
      if (out.empty()) out = block;
    }
    return written;
  }

  Kind kind_;
  long long limit_;
  int sendBuffer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<long long> written_;
};

}  // namespace gw::test
