/*
 * Fills the bounded queue and records failures, waking waiters once a packet is queued or a
 * failure is set.
 */
#include "rtsp/live/LiveExchange.h"

namespace gw::rtsp {

void LiveExchange::push(ff::PacketPtr packet, bool isVideo) {
  const std::size_t size = std::size_t(packet->size);
  if (queue.size() >= kMaxQueuedPackets || queuedBytes + size > kMaxQueuedBytes) {
    // Later pictures may build on the lost one, so they are refused until a key picture; lost
    // sound needs no such wait.
    if (isVideo) dropUntilKey = true;
    return;
  }
  if (isVideo && dropUntilKey) {
    if (!(packet->flags & AV_PKT_FLAG_KEY)) return;
    dropUntilKey = false;
  }
  queuedBytes += size;
  queue.push_back(std::move(packet));
  wake.notify_all();
}

void LiveExchange::fail(std::string why, bool credentialsRefused, bool noAnswer) {
  std::lock_guard lock(mutex);
  // The first reason stays, while the refused and unanswered flags add up over calls.
  if (!failed) failure = std::move(why);
  failed = true;
  refused = refused || credentialsRefused;
  unanswered = unanswered || noAnswer;
  wake.notify_all();
}

}  // namespace gw::rtsp
