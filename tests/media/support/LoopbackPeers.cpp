/*
 * Runs loopback servers whose misbehaviour a test chooses: one that listens and does nothing more,
 * an HTTP one and an RTSP one. The latter two accept on a thread of their own and serve one client
 * at a time until stopped, out of connections, or left without a client for 30 s. Their
 * destructors set the stop flag and join the thread, which is why waits for input are cut into
 * short slices. Counters and the stop flag are atomics, and the list of RTSP requests is under a
 * mutex, because the test reads them while the thread runs.
 */
#include "LoopbackPeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>

namespace gw::test {
namespace {

// A listening TCP socket on 127.0.0.1 and a port the kernel chose.
Fd listenOnLoopback(std::uint16_t& port) {
  // Close-on-exec keeps programs the test starts from inheriting the socket and holding the port
  // open.
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // sin_port is still zero here, which asks the kernel for a free port; getsockname then writes
  // the chosen one back into the same address.
  if (fd.get() < 0 || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fd.get(), 16) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "cannot listen on loopback";
    return Fd();
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Waits up to `ms` for `fd` to become readable, in slices so `stop` is seen quickly.
bool readable(int fd, int ms, const std::atomic<bool>& stop) {
  // Rounds up to whole slices: 200 ms is four polls, 30 ms would be one of 50. False means either
  // time ran out or stop was set. A hang-up counts as readable too, so the caller learns of it
  // from recv.
  for (int waited = 0; waited < ms && !stop; waited += 50) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) return true;
  }
  return false;
}

}  // namespace

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  // Moving onto itself would otherwise close the descriptor it is meant to keep.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

SilentListener::SilentListener() : socket_(listenOnLoopback(port_)) {}

// The thread is the last member declared, so serve() starts once the socket, port and atomics
// exist.
HttpFeeder::HttpFeeder(QByteArray body, After after, int maxConnections)
    : body_(std::move(body)),
      after_(after),
      maxConnections_(maxConnections),
      socket_(listenOnLoopback(port_)),
      thread_([this] { serve(); }) {}

HttpFeeder::~HttpFeeder() {
  stop_ = true;
  thread_.join();
}

void HttpFeeder::serve() {
  while (!stop_ && connections_ < maxConnections_) {
    if (!readable(socket_.get(), 30000, stop_)) return;
    Fd client(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.get() < 0) continue;
    ++connections_;
    // The request itself does not matter; read what came so the client is not reset.
    char request[4096];
    if (readable(client.get(), 2000, stop_)) (void)::recv(client.get(), request, sizeof request, 0);
    const QByteArray head = "HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\n\r\n";
    const QByteArray all = head + body_;
    // send may take just part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
    // turns a vanished client into an error instead of a SIGPIPE that would end the test program.
    for (qsizetype sent = 0; sent < all.size() && !stop_;) {
      const ssize_t n = ::send(client.get(), all.constData() + sent, size_t(all.size() - sent),
                               MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += n;
    }
    // With Close nothing is left to do: client goes out of scope and its descriptor is closed.
    if (after_ == After::Stall) {
      // Hold the connection, sending nothing, until the client gives up and closes it.
      char sink[4096];
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!stop_ && std::chrono::steady_clock::now() < until) {
        if (readable(client.get(), 100, stop_) && ::recv(client.get(), sink, sizeof sink, 0) <= 0) break;
      }
    }
  }
}

ScriptedRtspServer::ScriptedRtspServer(Script answer, int maxConnections)
    : answer_(std::move(answer)),
      maxConnections_(maxConnections),
      socket_(listenOnLoopback(port_)),
      thread_([this] { serve(); }) {}

ScriptedRtspServer::~ScriptedRtspServer() {
  stop_ = true;
  thread_.join();
}

QByteArrayList ScriptedRtspServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void ScriptedRtspServer::serve() {
  while (!stop_ && connections_ < maxConnections_) {
    if (!readable(socket_.get(), 30000, stop_)) return;
    Fd client(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.get() < 0) continue;
    ++connections_;
    serveConnection(client.get());
  }
}

// Collects bytes up to a blank line, records that request head, then sends what the script returns
// for it. Bytes after the blank line stay in pending, so requests sent back to back are answered
// in order.
bool ScriptedRtspServer::serveConnection(int fd) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  QByteArray pending;
  while (!stop_ && std::chrono::steady_clock::now() < until) {
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0) {
      char chunk[4096];
      if (!readable(fd, 200, stop_)) continue;
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      // The size is checked before appending, so a head without an end can grow to 65536 + 4096
      // bytes at most.
      if (n <= 0 || pending.size() > 65536) return false;
      pending.append(chunk, n);
      continue;
    }
    const QByteArray request = pending.left(end + 4);
    pending.remove(0, end + 4);
    {
      // The lock is released before the script runs, so a script may call requests() without
      // deadlock.
      std::lock_guard lock(mutex_);
      requests_.append(request);
    }
    const Answer answer = answer_(request);
    // Must come before the test for empty text: a silent answer usually has none, and would close
    // the connection instead.
    if (answer.silent) continue;
    if (answer.text.isEmpty()) return false;
    if (::send(fd, answer.text.constData(), size_t(answer.text.size()), MSG_NOSIGNAL) <= 0) return false;
    for (const QByteArray& piece : answer.later) {
      std::this_thread::sleep_for(std::chrono::milliseconds(answer.pauseMs));
      if (stop_ || ::send(fd, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL) <= 0) return false;
    }
    if (answer.closeAfter) return false;
    if (answer.filler > 0) {
      std::int64_t sent = 0;
      const QByteArray chunk(65536, 'x');
      // Whole chunks are offered, so the total may pass the filler asked for: 100000 can end at
      // 131072. Polling and MSG_DONTWAIT keep a client that stopped reading from blocking the
      // thread past the stop flag or the deadline.
      while (!stop_ && sent < answer.filler && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EAGAIN) continue;
        if (n <= 0) return false;  // the client closed the connection
        sent += n;
        // Just the server thread writes this, so a plain compare and store is enough to keep the
        // maximum over all answers.
        if (sent > largestFiller_) largestFiller_ = sent;
      }
    }
  }
  return true;
}

}  // namespace gw::test
