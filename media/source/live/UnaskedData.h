#pragma once
// When a camera is cut off for what it sends besides its streams. Over TCP everything a camera
// sends comes on its RTSP connection, and a camera may send frames on channels no stream was
// set up for, or packets no stream takes (too many senders, no RTP at all): bytes that cost the
// reading and show nothing. A camera is cut off once, within one window of time, such bytes
// reach both a floor and more than half of all it sent: a camera whose picture is most of what
// it sends keeps playing whatever it adds (a track not asked for, a metadata stream), and a
// camera of junk with a few pictures among it does not.
//
// The floor (256 KiB in 4 s: 64 KB/s) lies far above what an honest camera sends outside its
// streams (RTSP answers, RTP and framing headers, RTCP: a few hundred bytes a second), and far
// below what makes reading costly. A camera sending less junk than that costs its worker little;
// one that sends nothing else stalls (no picture) as any other.
//
// Before the first packet of its streams, a camera is cut off sooner: after 64 KiB of anything
// else. An honest camera sends its first packet right after PLAY's answer, with a few hundred
// bytes of RTSP text at most before it; until a packet came, LIVE555 reads the connection a byte
// per system call (InterleavedReader.h), which is what the junk then costs.
//
// Counts and clock are handed in, so the rule is tested without a connection or a wait.
#include <chrono>
#include <cstdint>

namespace gw::live {

class UnaskedData {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::uint64_t kFloorBytes = 256u << 10;
  static constexpr Clock::duration kWindow = std::chrono::seconds(4);
  static constexpr std::uint64_t kFloorBeforeFirstPacket = 64u << 10;

  // The camera's bytes read off its connection so far, and of those the bytes its streams took
  // (both only grow), at `now`: true once the camera is to be cut off (and from then on). The
  // first call gives the counts at PLAY's answer.
  bool note(std::uint64_t read, std::uint64_t taken, Clock::time_point now);

 private:
  bool started_ = false;
  bool cut_ = false;
  Clock::time_point windowStart_{};
  std::uint64_t readAtStart_ = 0;
  std::uint64_t takenAtStart_ = 0;
  std::uint64_t readAtFirst_ = 0;
  std::uint64_t takenAtFirst_ = 0;
};

}  // namespace gw::live
