#pragma once
// A lossy link in front of a camera, on 127.0.0.1: an RTSP relay that passes the camera's RTSP
// through unchanged but for the client ports of SETUP (Transport: client_port=), which it
// replaces with ports of its own, and carries the RTP and RTCP the camera sends over UDP on to
// the client through a link that drops datagrams and delays each one on its own (so a jittered
// datagram may overtake the one before, as on a real link). RTP over the RTSP connection
// (interleaved) passes unharmed. This kernel has no netem; the relay needs loopback only and is
// deterministic in what it drops (a seeded generator, or a rule of the caller's).
//
// One thread, started by the constructor and joined by the destructor. Bounded: at most
// `maxConnections` RTSP connections, 256 KiB of RTSP waiting in either direction, 20,000
// datagrams on their way at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace gw::test {

class LossyLink {
 public:
  // One RTP datagram from the camera, as the rule sees it.
  struct Datagram {
    int track = 0;            // its SETUP's place among the connection's SETUPs, from 0
    std::uint16_t sequence = 0;
    std::uint32_t timestamp = 0;
    bool marker = false;
    std::span<const std::uint8_t> payload;  // after the RTP header
  };
  // True: drop it. Called on the relay's thread, for RTP only (RTCP is never dropped).
  using Rule = std::function<bool(const Datagram&)>;

  struct Settings {
    std::uint16_t cameraPort = 0;  // the camera's RTSP port on 127.0.0.1
    double loss = 0;               // the share of RTP datagrams dropped, without a rule
    int delayMs = 50;              // every datagram's delay: delayMs ± jitterMs, uniform
    int jitterMs = 30;
    std::uint64_t seed = 1;
    Rule rule;                     // replaces `loss` when set
    int maxConnections = 16;
  };

  struct Counts {
    std::uint64_t datagrams = 0;  // RTP datagrams from the camera
    std::uint64_t dropped = 0;
  };

  explicit LossyLink(Settings settings);
  ~LossyLink();
  LossyLink(const LossyLink&) = delete;
  LossyLink& operator=(const LossyLink&) = delete;

  bool ok() const;
  std::uint16_t port() const;  // where clients connect for RTSP
  Counts counts() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace gw::test
