/*
 * Speaks RTSP over one blocking TCP socket on which text answers and binary packets share a single
 * stream. fill() appends whatever arrives to buffer_, and request() and next() cut whole messages
 * off its front, leaving partial ones until more bytes come. play() runs the handshake through
 * request() and stores the session id that later requests carry. Call it before next(), since
 * request() throws away the packets it meets ahead of its answer.
 */
#include "rtsp_interleaved_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace gw::test {

namespace {

using Clock = std::chrono::steady_clock;

std::string lower(std::string s) {
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

RtspInterleavedClient::RtspInterleavedClient(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

RtspInterleavedClient::~RtspInterleavedClient() {
  if (fd_ >= 0) ::close(fd_);
}

// Makes at most one read, which may bring part of a message or several at once, so callers look at
// buffer_ again after each success. False covers a passed deadline, an error and a closed
// connection alike.
bool RtspInterleavedClient::fill(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
  char chunk[65536];
  const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
  if (n <= 0) return false;
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

std::optional<RtspResponse> RtspInterleavedClient::request(const std::string& method,
                                                          const std::string& url,
                                                          const std::vector<std::string>& headers) {
  if (fd_ < 0) return std::nullopt;
  std::string text = method + " " + url + " RTSP/1.0\r\nCSeq: " + std::to_string(++cseq_) + "\r\n";
  if (!session_.empty()) text += "Session: " + session_ + "\r\n";
  for (const auto& h : headers) text += h + "\r\n";
  text += "\r\n";
  if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
    return std::nullopt;
  // The ten seconds cover the whole answer, not each read.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (true) {
    // Interleaved packets may come before the answer once a track plays: skip them.
    while (!buffer_.empty() && buffer_[0] == '$' && buffer_.size() >= 4) {
      // The length is big-endian and excludes the 4-byte header: 0x05 0xDC is 5 * 256 + 220 =
      // 1500, so 1504 bytes go. Without the casts, a byte from 0x80 up could turn negative and
      // spoil the sum.
      const std::size_t length = (static_cast<unsigned char>(buffer_[2]) << 8) |
                                 static_cast<unsigned char>(buffer_[3]);
      if (buffer_.size() < 4 + length) break;
      buffer_.erase(0, 4 + length);
    }
    const auto headEnd = buffer_.find("\r\n\r\n");
    // With a partial packet in front, a blank line found further on may be payload, so nothing is
    // parsed until that packet is complete and removed.
    if (!buffer_.empty() && buffer_[0] != '$' && headEnd != std::string::npos) {
      RtspResponse response;
      const std::string head = buffer_.substr(0, headEnd);
      if (!head.starts_with("RTSP/1.0 ")) return std::nullopt;
      // 9 is the length of the prefix just checked; atoi stops at the space after the number.
      response.status = std::atoi(head.c_str() + 9);
      std::size_t at = head.find("\r\n");
      // Here at marks the line end before the next field, so the walk begins past the status line.
      // A repeated field keeps its last value.
      while (at != std::string::npos) {
        const std::size_t next = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
          std::string value = line.substr(colon + 1);
          value.erase(0, value.find_first_not_of(' '));
          response.headers[lower(line.substr(0, colon))] = value;
        }
        at = next;
      }
      // A missing field reads as an empty string, which strtoul turns into 0, meaning no body.
      const std::size_t length = std::strtoul(response.headers["content-length"].c_str(), nullptr, 10);
      // Until the whole body is here nothing is erased, and the head is parsed afresh after the
      // next read. Bytes behind the body stay for the next call.
      if (buffer_.size() >= headEnd + 4 + length) {
        response.body = buffer_.substr(headEnd + 4, length);
        buffer_.erase(0, headEnd + 4 + length);
        return response;
      }
    }
    if (!fill(deadline)) return std::nullopt;
  }
}

// Writes why on failure only, so it must not be null then; status 0 there means that no usable
// answer came.
bool RtspInterleavedClient::play(const std::string& url, std::string* why) {
  auto describe = request("DESCRIBE", url, {"Accept: application/sdp"});
  if (!describe || describe->status != 200) {
    *why = "DESCRIBE: " + std::to_string(describe ? describe->status : 0);
    return false;
  }
  std::string base = describe->headers["content-base"];
  // The track name is appended directly, so the fallback needs its closing slash.
  if (base.empty()) base = url + "/";
  for (int track = 0; track < 2; ++track) {
    const std::string channels = std::to_string(2 * track) + "-" + std::to_string(2 * track + 1);
    auto setup = request("SETUP", base + "stream=" + std::to_string(track),
                         {"Transport: RTP/AVP/TCP;unicast;interleaved=" + channels});
    if (!setup || setup->status != 200) {
      *why = "SETUP " + std::to_string(track) + ": " + std::to_string(setup ? setup->status : 0);
      return false;
    }
    // Parameters after a semicolon are cut: abc;timeout=60 becomes abc. Storing the id after the
    // first SETUP puts the second track into the same session.
    session_ = setup->headers["session"].substr(0, setup->headers["session"].find(';'));
  }
  auto play = request("PLAY", base, {"Range: npt=0.000-"});
  if (!play || play->status != 200) {
    *why = "PLAY: " + std::to_string(play ? play->status : 0);
    return false;
  }
  return true;
}

// The buffer is examined before the clock, so a packet already complete is returned even with a
// zero timeout. The deadline is fixed once, and skipped bytes do not extend it.
std::optional<InterleavedPacket> RtspInterleavedClient::next(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    if (buffer_.size() >= 4 && buffer_[0] == '$') {
      const std::size_t length = (static_cast<unsigned char>(buffer_[2]) << 8) |
                                 static_cast<unsigned char>(buffer_[3]);
      if (buffer_.size() >= 4 + length) {
        InterleavedPacket packet;
        packet.channel = static_cast<unsigned char>(buffer_[1]);
        packet.data.assign(buffer_.begin() + 4, buffer_.begin() + 4 + static_cast<long>(length));
        buffer_.erase(0, 4 + length);
        return packet;
      }
    } else if (!buffer_.empty() && buffer_[0] != '$') {
      buffer_.erase(0, 1);  // not expected while playing; skip byte by byte to the next frame
      continue;
    }
    if (!fill(deadline)) return std::nullopt;
  }
}

}  // namespace gw::test
