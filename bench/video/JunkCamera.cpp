/*
 * The constructor opens a loopback listener and starts one thread; that thread then works the
 * sockets alone until the destructor has joined it. For each connection it alternates between
 * answering complete requests and pushing junk, which PLAY switches on, until the peer leaves or
 * sends TEARDOWN, or the object is destroyed. Its owner shares the atomic stop flag and counters
 * with it, while the port is written before the thread starts and stays fixed.
 */
#include "JunkCamera.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

namespace gw::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Echoes the request's CSeq, by which a client matches reply to request, or 0 when there is none.
// Methods not matched by name, PLAY among them, get the bare 200 with the session.
std::string answer(const std::string& request, std::uint16_t port) {
  static const std::regex cseqPattern("CSeq:\\s*(\\d+)", std::regex::icase);
  std::smatch match;
  const std::string cseq = std::regex_search(request, match, cseqPattern) ? match[1].str() : "0";
  std::string head = "RTSP/1.0 200 OK\r\nCSeq: " + cseq + "\r\n";
  if (request.rfind("OPTIONS", 0) == 0) return head + "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n\r\n";
  if (request.rfind("DESCRIBE", 0) == 0) {
    const std::string sdp =
        "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=junk\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
        "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 packetization-mode=1\r\na=control:track1\r\n";
    return head + "Content-Base: rtsp://127.0.0.1:" + std::to_string(port) +
           "/junk/\r\nContent-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
  }
  if (request.rfind("SETUP", 0) == 0)
    return head + "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nSession: 4711;timeout=60\r\n\r\n";
  return head + "Session: 4711\r\n\r\n";
}

}  // namespace

JunkCamera::JunkCamera(std::uint64_t bytesPerSecond) : rate_(bytesPerSecond) {
  // Port 0 in the zeroed address lets the kernel choose a free one, which getsockname reads back.
  // If a step fails, port_ stays 0 and no thread starts.
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
    return;
  port_ = ntohs(at.sin_port);
  thread_ = std::thread([this] { serve(); });
}

JunkCamera::~JunkCamera() {
  stop_ = true;
  // Join before closing: serve() still polls listener_ until it sees stop_.
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

void JunkCamera::serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // The timeout bounds how long an idle thread takes to notice stop_.
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    ++connections_;
    serveConnection(fd);
    ::close(fd);
  }
}

void JunkCamera::serveConnection(int fd) {
  // The junk: 64 KiB frames on channel 7, one after the other, sent as a stream of bytes.
  std::vector<char> frame(4 + 0xffff, 'j');
  // Interleaved header: '$', channel, then a 16-bit length of 0xffff, so a frame is 4 + 65535 =
  // 65539 bytes.
  frame[0] = '$';
  frame[1] = 7;
  frame[2] = frame[3] = char(0xff);
  std::size_t at = 0;
  std::string pending;
  bool playing = false;
  const auto start = Clock::now();
  std::uint64_t sentHere = 0;
  while (!stop_) {
    // Bytes due since the connection began: at 1,000,000 bytes per second, 250 ms allow 250,000.
    const bool wantsToSend = playing && (rate_ == 0 || sentHere < rate_ * std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()) / 1000);
    // POLLOUT is asked for just when junk is due; a writable socket would otherwise end each poll
    // at once and spin the loop.
    pollfd p{fd, short(POLLIN | (wantsToSend ? POLLOUT : 0)), 0};
    if (::poll(&p, 1, 10) < 0) return;
    if (p.revents & (POLLERR | POLLHUP)) return;
    if (p.revents & POLLIN) {
      char chunk[4096];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n <= 0) return;
      pending.append(chunk, std::size_t(n));
      // One read may hold part of a request or several, so the unfinished rest waits in pending.
      for (std::size_t end; (end = pending.find("\r\n\r\n")) != std::string::npos;) {
        const std::string request = pending.substr(0, end + 4);
        pending.erase(0, end + 4);
        if (request.rfind("TEARDOWN", 0) == 0) return;
        const std::string text = answer(request, port_);
        if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) <= 0) return;
        if (request.rfind("PLAY", 0) == 0) playing = true;
      }
    }
    if ((p.revents & POLLOUT) && wantsToSend) {
      const std::size_t chunk = std::min<std::size_t>(frame.size() - at, 16384);
      const ssize_t n = ::send(fd, frame.data() + at, chunk, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno != EAGAIN) return;
      if (n > 0) {
        // A short send resumes at this offset, which wraps to 0 after a whole frame.
        at = (at + std::size_t(n)) % frame.size();
        sentHere += std::uint64_t(n);
        sent_ += std::uint64_t(n);
      }
    }
  }
}

}  // namespace gw::bench
