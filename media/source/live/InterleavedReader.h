#pragma once
// Reads an RTSP connection that carries a session's RTP and RTCP ("interleaved"), in LIVE555's
// stead. LIVE555 reads the 4-byte frame of each packet one byte per system call, asks for the
// peer's address once per packet and turns its loop twice per packet; this looks at whatever
// has arrived at once (recv with MSG_PEEK), takes the whole frames off the connection with one
// more call and hands each packet to its stream's FeedSocket, where LIVE555's depacketizer or
// RTCP reads it as it would have read it off the connection.
//
// What is not a frame stays LIVE555's: RTSP text (the answer to a keep-alive, a camera's own
// request) is left on the connection and LIVE555's handler is called for it; LIVE555 then also
// reads on into the next packet, so the reader takes over again only once LIVE555 has read a
// whole RTP packet, when the connection stands at a frame's start. Likewise for the connection's
// end or an error, which LIVE555 ends its own way, and from the start: PLAY's answer may be
// followed by packets LIVE555 is already reading. The reader starts while LIVE555 reads PLAY's
// answer, a byte at a time; if LIVE555 read nothing more after it (the kernel's count of bytes
// read off the connection did not move), the connection stands at a frame's start as well.
//
// A frame on a channel no stream was set up for is skipped whole; a frame not all there yet is
// taken off and kept (at most the 64 KiB its length allows) until the next reads complete it.
//
// Threads: its camera's loop's (CameraLoop, run by the movie's worker); the counts may be read
// from any thread.
#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "media/source/live/LoopScheduler.h"

class MediaSubsession;
class RTPSource;
class UsageEnvironment;

namespace gw::live {

class FeedSocket;

class InterleavedReader {
 public:
  // Over the RTSP connection `socket` that carries `streams` (set up over TCP, their sinks
  // playing). Null where the reader could not hand every stream its packets (the loop's
  // scheduler is no LoopScheduler, a stream without a FeedSocket): LIVE555 then reads as before.
  static std::unique_ptr<InterleavedReader> over(UsageEnvironment& env, int socket,
                                                 const std::vector<MediaSubsession*>& streams);
  // Gives the connection back to LIVE555's handler, if the loop still calls the reader for it.
  ~InterleavedReader();
  InterleavedReader(const InterleavedReader&) = delete;
  InterleavedReader& operator=(const InterleavedReader&) = delete;

  // Process-wide, for tests and benchmarks: packets handed to a stream, frames skipped (a
  // channel without a stream, or empty), and the turns left to LIVE555's own handler.
  struct Counts {
    std::atomic<std::uint64_t> handed{0};
    std::atomic<std::uint64_t> skipped{0};
    std::atomic<std::uint64_t> live555Turns{0};
  };
  static Counts counts;

 private:
  struct Channel {
    std::uint8_t id = 0;
    FeedSocket* socket = nullptr;
    LoopScheduler::Handler read;  // the RTP source's or RTCP instance's own read handler
  };

  InterleavedReader(LoopScheduler& loop, int socket, LoopScheduler::Handler live555, std::vector<Channel> channels,
                    std::vector<RTPSource*> sources);

  static void onReadable(void* self, int mask);
  void readable(int mask);
  // LIVE555's handler reads; the reader takes over when it read a whole RTP packet.
  void live555Reads(int mask);
  // Completes the kept frame from the connection: false while it is not whole yet or when the
  // connection ended (`ended` then set).
  bool completeKept(bool& ended);
  void keep(const std::uint8_t* bytes, std::size_t size, std::size_t needed);
  void deliver(std::uint8_t channel, const std::uint8_t* packet, std::size_t size);
  unsigned packetsRead() const;
  bool stillOurs();

  LoopScheduler& loop_;
  int socket_;  // -1 once LIVE555 took the connection back (or closed it)
  const LoopScheduler::Handler live555_;
  const std::vector<Channel> channels_;
  const std::vector<RTPSource*> sources_;
  sockaddr_storage peer_{};  // the camera's address, as LIVE555 gives it with each packet
  bool live555Turn_ = true;
  unsigned packets_ = 0;  // packetsRead() as the reader last saw it: at its start, around LIVE555's turns
  // The bytes read off the connection when the reader started, until LIVE555's first turn.
  std::optional<std::uint64_t> readAtStart_;
  std::unique_ptr<std::uint8_t[]> kept_;  // a frame not all there yet
  std::size_t keptSize_ = 0;
  std::size_t keptNeeded_ = 0;  // 0: nothing kept
};

}  // namespace gw::live
