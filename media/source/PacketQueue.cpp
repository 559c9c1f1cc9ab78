#include "media/source/PacketQueue.h"

#include <chrono>

namespace gw {
namespace {

// How long a wait sleeps between two looks at the interrupt callback (a stop, a pause, a
// deadline); a packet arriving ends the wait at once.
constexpr auto kInterruptPoll = std::chrono::milliseconds(10);

}  // namespace

bool PacketQueue::push(ff::PacketPtr packet, bool video) {
  const std::size_t size = std::size_t(packet->size);
  if (queue_.size() >= maxPackets_ || queuedBytes_ + size > maxBytes_) {
    if (video) dropUntilKey = true;
    return false;
  }
  if (video && dropUntilKey) {
    if (!(packet->flags & AV_PKT_FLAG_KEY)) return false;
    dropUntilKey = false;
  }
  queuedBytes_ += size;
  queue_.push_back(std::move(packet));
  wake.notify_all();
  return true;
}

int PacketQueue::pop(std::unique_lock<std::mutex>& lock, AVPacket& packet, const AVIOInterruptCB& interrupt) {
  for (;;) {
    if (!queue_.empty()) {
      ff::PacketPtr next = std::move(queue_.front());
      queue_.pop_front();
      queuedBytes_ -= std::size_t(next->size);
      av_packet_move_ref(&packet, next.get());
      return 0;
    }
    if (failed || ended) return failed ? AVERROR(EIO) : AVERROR_EOF;
    if (!waitOnce(lock, interrupt)) return AVERROR_EXIT;
  }
}

bool PacketQueue::waitOnce(std::unique_lock<std::mutex>& lock, const AVIOInterruptCB& interrupt) {
  lock.unlock();
  const bool stop = interrupt.callback(interrupt.opaque) != 0;
  lock.lock();
  if (stop) return false;
  wake.wait_for(lock, kInterruptPoll);
  return true;
}

}  // namespace gw
