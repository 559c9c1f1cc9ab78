#pragma once
// Real loopback peers that misbehave the way cameras do.
#include <QByteArray>
#include <QByteArrayList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace gw::test {

// A socket file descriptor, closed on destruction.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Listens on 127.0.0.1 and never accepts: the kernel completes every TCP handshake, and no
// byte ever comes back — a camera that hangs after accepting.
class SilentListener {
 public:
  SilentListener();
  std::uint16_t port() const { return port_; }

 private:
  std::uint16_t port_ = 0;  // before socket_: listening fills it in
  Fd socket_;
};

// An HTTP server on 127.0.0.1 that answers every request with `body` as an endless-looking
// stream, then either holds the connection open and sends nothing more (a stalled camera) or
// closes it (a dropped one). Serves at most `maxConnections`, each held for at most 20 s.
class HttpFeeder {
 public:
  enum class After { Stall, Close };
  HttpFeeder(QByteArray body, After after, int maxConnections = 8);
  ~HttpFeeder();
  std::uint16_t port() const { return port_; }
  int connections() const { return connections_; }

 private:
  void serve();

  QByteArray body_;
  After after_;
  int maxConnections_;
  std::uint16_t port_ = 0;  // before socket_: listening fills it in
  Fd socket_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// An RTSP server on 127.0.0.1 that answers each request with what `answer` returns for it (the
// request's text, head only; empty: close the connection, unless `silent`: answer nothing). An
// answer may be followed by `filler` bytes of 'x' in chunks, for a body that never ends, or by
// `later` pieces, each sent `pauseMs` after the one before (what a camera's network splits),
// and by the connection's end (`closeAfter`).
// Serves at most `maxConnections`, one at a time, each for at most 20 s; keeps every request it
// read.
class ScriptedRtspServer {
 public:
  struct Answer {
    QByteArray text;
    std::int64_t filler = 0;
    QByteArrayList later = {};
    int pauseMs = 30;
    bool silent = false;
    bool closeAfter = false;
  };
  using Script = std::function<Answer(const QByteArray& request)>;
  explicit ScriptedRtspServer(Script answer, int maxConnections = 8);
  ~ScriptedRtspServer();
  std::uint16_t port() const { return port_; }
  int connections() const { return connections_; }
  std::int64_t largestFillerSent() const { return largestFiller_; }  // by one answer
  QByteArrayList requests() const;

 private:
  void serve();
  bool serveConnection(int fd);

  Script answer_;
  int maxConnections_;
  std::uint16_t port_ = 0;  // before socket_: listening fills it in
  Fd socket_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<std::int64_t> largestFiller_{0};
  mutable std::mutex mutex_;
  QByteArrayList requests_;  // under mutex_
  std::thread thread_;
};

}  // namespace gw::test
