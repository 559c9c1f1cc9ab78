#include "media/source/live/InterleavedReader.h"

#include <liveMedia.hh>

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>

#include "media/source/live/ConnectionBytes.h"
#include "media/source/live/InterleavedFrames.h"
#include "media/source/live/InterleavedSession.h"

namespace gw::live {
namespace {

// One look at a connection: a key picture of a few hundred KB comes in a few looks.
constexpr std::size_t kLookBytes = 128 << 10;
constexpr std::size_t kFramesPerLook = 256;
// Looks per turn of the loop, so that one busy camera does not hold up the others.
constexpr int kLooksPerTurn = 8;

// The bytes of one look, shared by the readers of a loop (they all run on its thread, one
// after the other); left uninitialised, as only the pages a look reaches become resident.
std::uint8_t* lookBuffer() {
  thread_local const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kLookBytes]);
  return buffer.get();
}

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

InterleavedReader::Counts InterleavedReader::counts;

std::unique_ptr<InterleavedReader> InterleavedReader::over(UsageEnvironment& env, int socket,
                                                           const std::vector<MediaSubsession*>& streams) {
  auto* loop = dynamic_cast<LoopScheduler*>(&env.taskScheduler());
  if (!loop || socket < 0) return nullptr;
  const LoopScheduler::Handler live555 = loop->handlerOf(socket);
  if (!live555) return nullptr;
  std::vector<Channel> channels;
  std::vector<RTPSource*> sources;
  for (MediaSubsession* sub : streams) {
    RTPSource* rtp = sub->rtpSource();
    if (!rtp) return nullptr;
    Channel picture{sub->rtpChannelId, dynamic_cast<FeedSocket*>(rtp->RTPgs()), loop->socketlessHandlerOf(rtp)};
    if (!picture.socket || !picture.read) return nullptr;
    channels.push_back(picture);
    sources.push_back(rtp);
    if (RTCPInstance* rtcp = sub->rtcpInstance()) {
      Channel reports{sub->rtcpChannelId, dynamic_cast<FeedSocket*>(rtcp->RTCPgs()), loop->socketlessHandlerOf(rtcp)};
      if (!reports.socket || !reports.read) return nullptr;
      channels.push_back(reports);
    }
  }
  std::unique_ptr<InterleavedReader> reader(
      new InterleavedReader(*loop, socket, live555, std::move(channels), std::move(sources)));
  static_cast<TaskScheduler&>(*loop).setBackgroundHandling(socket, live555.conditions, &InterleavedReader::onReadable,
                                                           reader.get());
  return reader;
}

InterleavedReader::InterleavedReader(LoopScheduler& loop, int socket, LoopScheduler::Handler live555,
                                     std::vector<Channel> channels, std::vector<RTPSource*> sources)
    : loop_(loop), socket_(socket), live555_(live555), channels_(std::move(channels)), sources_(std::move(sources)) {
  socklen_t size = sizeof peer_;
  if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&peer_), &size) != 0) peer_ = sockaddr_storage{};
  packets_ = packetsRead();
  readAtStart_ = connectionBytesRead(socket_, true);
}

InterleavedReader::~InterleavedReader() {
  if (socket_ >= 0 && stillOurs())
    static_cast<TaskScheduler&>(loop_).setBackgroundHandling(socket_, live555_.conditions, live555_.proc, live555_.data);
}

void InterleavedReader::onReadable(void* self, int mask) { static_cast<InterleavedReader*>(self)->readable(mask); }

bool InterleavedReader::stillOurs() {
  const LoopScheduler::Handler now = loop_.handlerOf(socket_);
  return now.proc == &InterleavedReader::onReadable && now.data == this;
}

unsigned InterleavedReader::packetsRead() const {
  unsigned packets = 0;
  for (RTPSource* source : sources_) packets += source->receptionStatsDB().totNumPacketsReceived();
  return packets;
}

void InterleavedReader::live555Reads(int mask) {
  live555Turn_ = true;
  counts.live555Turns.fetch_add(1, std::memory_order_relaxed);
  // A frame kept half-read is lost: LIVE555 reads on from where the connection stands.
  keptNeeded_ = 0;
  readAtStart_.reset();
  packets_ = packetsRead();
  live555_.proc(live555_.data, mask);
  // LIVE555 ended the connection (or gave it to another handler): the socket is not ours to
  // touch again, its number may already belong to another connection.
  if (!stillOurs()) {
    socket_ = -1;
    return;
  }
  // LIVE555 stops right after a whole packet: the connection is at a frame's start.
  const unsigned packets = packetsRead();
  if (packets != packets_) live555Turn_ = false;
  packets_ = packets;
}

void InterleavedReader::readable(int mask) {
  if (socket_ < 0) return;
  // The reader starts inside LIVE555's reading of PLAY's answer, which reads on: when that read
  // ended with a whole packet, or read nothing more, the connection is at a frame's start.
  if (live555Turn_ && (packetsRead() != packets_ || (readAtStart_ && connectionBytesRead(socket_, true) == readAtStart_)))
    live555Turn_ = false;
  if (live555Turn_ || (mask & SOCKET_EXCEPTION)) return live555Reads(mask);
  std::uint8_t* const buffer = lookBuffer();
  std::array<InterleavedFrame, kFramesPerLook> frames;
  for (int look = 0; look < kLooksPerTurn; ++look) {
    if (keptNeeded_ > 0) {
      bool ended = false;
      if (!completeKept(ended)) {
        if (ended) live555Reads(mask);
        return;
      }
    }
    const ssize_t peeked = ::recv(socket_, buffer, kLookBytes, MSG_PEEK | MSG_DONTWAIT);
    if (peeked < 0 && wouldBlock(errno)) return;
    // The camera closed the connection, or it failed: LIVE555 finds out and ends it its way.
    if (peeked <= 0) return live555Reads(mask);
    const std::size_t size = std::size_t(peeked);
    const InterleavedScan scan = scanInterleaved({buffer, size}, frames);
    // A frame not all there is taken off too (and kept), so the connection does not stay
    // readable while its rest is on the way.
    const std::size_t take = scan.stop == InterleavedScan::Stop::Partial ? size : scan.taken;
    if (take > 0 && ::recv(socket_, buffer, take, MSG_TRUNC | MSG_DONTWAIT) != ssize_t(take)) {
      // What was just seen on the connection is no longer there: nothing to hand on with
      // certainty; LIVE555 reads from here.
      return live555Reads(mask);
    }
    if (scan.stop == InterleavedScan::Stop::Partial) keep(buffer + scan.taken, size - scan.taken, scan.needed);
    for (std::size_t i = 0; i < scan.frames; ++i) deliver(frames[i].channel, buffer + frames[i].offset, frames[i].size);
    switch (scan.stop) {
      case InterleavedScan::Stop::Text: return live555Reads(mask);
      case InterleavedScan::Stop::End:
        if (size < kLookBytes) return;
        break;
      case InterleavedScan::Stop::Partial:
      case InterleavedScan::Stop::Full: break;
    }
  }
}

void InterleavedReader::keep(const std::uint8_t* bytes, std::size_t size, std::size_t needed) {
  if (!kept_) kept_.reset(new std::uint8_t[kMaxInterleavedFrame]);
  std::memcpy(kept_.get(), bytes, size);
  keptSize_ = size;
  keptNeeded_ = needed;
}

bool InterleavedReader::completeKept(bool& ended) {
  for (;;) {
    const ssize_t got = ::recv(socket_, kept_.get() + keptSize_, keptNeeded_ - keptSize_, MSG_DONTWAIT);
    if (got < 0 && wouldBlock(errno)) return false;
    if (got <= 0) {
      ended = true;
      return false;
    }
    keptSize_ += std::size_t(got);
    if (keptSize_ < keptNeeded_) continue;
    // The header is complete: now the frame's own size is known.
    if (keptNeeded_ == kInterleavedHeader) {
      keptNeeded_ = interleavedFrameSize({kept_.get(), keptSize_});
      if (keptSize_ < keptNeeded_) continue;
    }
    keptNeeded_ = 0;
    deliver(kept_[1], kept_.get() + kInterleavedHeader, keptSize_ - kInterleavedHeader);
    return true;
  }
}

void InterleavedReader::deliver(std::uint8_t channel, const std::uint8_t* packet, std::size_t size) {
  if (size > 0) {
    for (const Channel& c : channels_) {
      if (c.id != channel) continue;
      c.socket->hold(packet, unsigned(size), peer_);
      c.read.proc(c.read.data, SOCKET_READABLE);
      c.socket->drop();
      counts.handed.fetch_add(1, std::memory_order_relaxed);
      return;
    }
  }
  counts.skipped.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace gw::live
