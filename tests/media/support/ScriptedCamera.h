#pragma once
// A scripted H.264 camera for the LIVE555 route (ScriptedRtspServer's script): its answers, and
// RTP packets and RTCP reports framed for the RTSP connection, as a camera sends them.
#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <utility>

#include "LoopbackPeers.h"
#include "media/FfmpegHandles.h"

namespace gw::test {

QByteArray cseq(const QByteArray& request);
// A 200 answer to `request`, with `headers` (each ending in CRLF) and `body`.
QByteArray status(const QByteArray& request, const QByteArray& headers = {}, const QByteArray& body = {});

inline constexpr std::uint32_t kSsrc = 0x12345678;

// One RTP packet of payload type 96 interleaved on `channel` (0: the picture's RTP).
QByteArray rtp(std::uint16_t sequence, std::uint32_t timestamp, bool marker, const QByteArray& payload,
               std::uint8_t channel = 0);
// An RTCP sender report interleaved on channel 1: it ties the stream's timestamps to a clock
// other than the one the receiver used so far.
QByteArray senderReport(std::uint32_t timestamp);

// A camera of H.264 over TCP on `port` whose SDP names `connection` and ends with `moreSdp`;
// PLAY is answered with `afterPlay` (its text and what follows it). Other requests get a plain
// 200.
ScriptedRtspServer::Script h264Camera(std::uint16_t port, ScriptedRtspServer::Answer afterPlay,
                                      QByteArray connection = "127.0.0.1", QByteArray moreSdp = {});
inline ScriptedRtspServer::Script h264Camera(std::uint16_t port, QByteArray afterPlay, QByteArray connection = "127.0.0.1",
                                             QByteArray moreSdp = {}) {
  return h264Camera(port, ScriptedRtspServer::Answer{std::move(afterPlay)}, std::move(connection), std::move(moreSdp));
}

// An interrupt callback that says stop once `within` has passed.
struct Deadline {
  using Clock = std::chrono::steady_clock;
  explicit Deadline(Clock::duration within = std::chrono::seconds(8)) : until(Clock::now() + within) {}
  Clock::time_point until;
  static int expired(void* self) { return Clock::now() > static_cast<Deadline*>(self)->until ? 1 : 0; }
  AVIOInterruptCB callback() { return {&Deadline::expired, this}; }
};

}  // namespace gw::test
