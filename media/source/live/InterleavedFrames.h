#pragma once
// RTP and RTCP inside an RTSP connection ("interleaved"): each packet is framed as '$', a
// channel byte, its length (16 bits, big-endian) and that many bytes. Anything else at a frame's
// start is RTSP text (an answer to a keep-alive, a camera's request), which is the RTSP
// client's. This takes apart what one read of the connection holds; it reads nothing itself.
#include <cstddef>
#include <cstdint>
#include <span>

namespace gw::live {

inline constexpr std::size_t kInterleavedHeader = 4;
// The largest frame the 16-bit length allows, its header included.
inline constexpr std::size_t kMaxInterleavedFrame = kInterleavedHeader + 0xffff;

struct InterleavedFrame {
  std::uint8_t channel = 0;
  std::size_t offset = 0;  // of the packet (past the header) in the bytes scanned
  std::size_t size = 0;    // of the packet
};

struct InterleavedScan {
  enum class Stop {
    End,      // every byte is in a whole frame
    Full,     // `frames` is full; whole frames may follow
    Partial,  // a frame starts at `taken` and is not all there
    Text,     // RTSP text starts at `taken`
  };
  Stop stop = Stop::End;
  std::size_t frames = 0;  // whole frames written to `frames`, in order
  std::size_t taken = 0;   // bytes of those frames, from the start
  // For Partial: the bytes that frame needs in all (its header's 4 until the length is there).
  std::size_t needed = 0;
};

// The whole frames at the start of `bytes`, up to `frames.size()` of them, and what stops the
// scan. `bytes` is expected to start at a frame's start (or at RTSP text).
InterleavedScan scanInterleaved(std::span<const std::uint8_t> bytes, std::span<InterleavedFrame> frames);

// For a frame whose first `have` bytes are `head` (1 to 3 bytes: a header not all there yet,
// or 4 and more): the bytes it needs in all, its header's 4 while the length is missing.
std::size_t interleavedFrameSize(std::span<const std::uint8_t> head);

}  // namespace gw::live
