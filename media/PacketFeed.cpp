#include "media/PacketFeed.h"

#include "media/source/StreamSource.h"

#include <algorithm>

namespace gw {

namespace {

ff::CodecParametersPtr copyOf(const AVCodecParameters* from) {
  if (!from) return nullptr;
  ff::CodecParametersPtr to(avcodec_parameters_alloc());
  if (!to || avcodec_parameters_copy(to.get(), from) < 0) return nullptr;
  return to;
}

bool isKeyPicture(const FeedPacket& p) {
  return p.packet->stream_index == StreamSource::kVideo && (p.packet->flags & AV_PKT_FLAG_KEY);
}

std::size_t sizeOf(const FeedPacket& p) { return std::size_t(std::max(0, p.packet->size)) + sizeof(AVPacket); }

FeedPacket copyOf(const FeedPacket& p) {
  FeedPacket copy{ff::makePacket(), p.streams, p.arrived};
  if (!copy.packet || av_packet_ref(copy.packet.get(), p.packet.get()) < 0) copy.packet.reset();
  return copy;
}

}  // namespace

std::optional<FeedPacket> FeedSubscription::next(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, wait, [this] { return closed_ || !queue_.empty(); });
  if (queue_.empty()) return std::nullopt;
  FeedPacket p = std::move(queue_.front());
  queue_.pop_front();
  bytes_ -= sizeOf(p);
  return p;
}

void FeedSubscription::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
    bytes_ = 0;
  }
  wake_.notify_all();
}

void FeedSubscription::push(FeedPacket packet) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    const bool video = packet.packet->stream_index == StreamSource::kVideo;
    if (awaitKey_ && video && (packet.packet->flags & AV_PKT_FLAG_KEY)) awaitKey_ = false;
    if (awaitKey_) {
      ++dropped_;
      return;
    }
    // Behind: what waits is dropped whole, and the reader goes on at the next key picture
    // (anything in between would only decode as smears).
    if (queue_.size() >= limits_.packets || bytes_ + sizeOf(packet) > limits_.bytes) {
      dropped_ += queue_.size() + 1;
      queue_.clear();
      bytes_ = 0;
      awaitKey_ = packet.streams && packet.streams->video;
      return;
    }
    bytes_ += sizeOf(packet);
    queue_.push_back(std::move(packet));
  }
  wake_.notify_one();
}

PacketFeed::PacketFeed(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

std::shared_ptr<const FeedStreams> PacketFeed::streamsFor(const StreamSource& source) {
  auto streams = std::make_shared<FeedStreams>();
  streams->video = copyOf(source.videoParameters());
  streams->videoTimeBase = source.videoTimeBase();
  streams->audio = copyOf(source.audioParameters());
  streams->audioTimeBase = source.audioTimeBase();
  streams->connection = connections_;
  return streams;
}

void PacketFeed::connected(const StreamSource& source) {
  std::lock_guard lock(mutex_);
  ++connections_;
  streams_ = streamsFor(source);
  // The kept packets' timestamps belong to the connection that went.
  preRoll_.clear();
  preRollBytes_ = 0;
}

void PacketFeed::disconnected() {
  std::lock_guard lock(mutex_);
  preRoll_.clear();
  preRollBytes_ = 0;
}

void PacketFeed::publish(const AVPacket& packet, const StreamSource& source) {
  ++published_;
  const Clock::TimePoint now = clock_->now();
  lastPacketAt_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
  // Nobody reads and nothing is kept: no lock, no copy on the per-packet path.
  if (!listened_) return;
  std::lock_guard lock(mutex_);
  // A sound whose parameters came with its first packet: the streams are told anew.
  if (streams_ && !streams_->audio && source.audioParameters()) streams_ = streamsFor(source);
  if (!streams_) return;
  FeedPacket p{ff::makePacket(), streams_, now};
  if (!p.packet || av_packet_ref(p.packet.get(), &packet) < 0) return;
  std::erase_if(subscribers_, [](const auto& s) { return s.expired(); });
  // Kept from a key picture on: a reader starts with something it can decode.
  const bool keep = preRollSpan_.count() > 0 && (!preRoll_.empty() || isKeyPicture(p));
  for (std::size_t i = 0; i < subscribers_.size(); ++i)
    if (auto s = subscribers_[i].lock()) {
      // The last reader takes the packet itself when it is not kept: one reference less.
      if (!keep && i + 1 == subscribers_.size()) {
        s->push(std::move(p));
        break;
      }
      FeedPacket copy = copyOf(p);
      if (copy.packet) s->push(std::move(copy));
    }
  if (keep) {
    preRollBytes_ += sizeOf(p);
    preRoll_.push_back(std::move(p));
    trimPreRoll();
  }
  listened_ = !subscribers_.empty() || preRollSpan_.count() > 0;
}

// The oldest key picture's interval goes once the next key picture is itself at least the span
// old; and whole intervals go while the bytes are over the cap (the last one, too, if it alone
// is over).
void PacketFeed::trimPreRoll() {
  auto dropFront = [this] {
    preRollBytes_ -= sizeOf(preRoll_.front());
    preRoll_.pop_front();
    while (!preRoll_.empty() && !isKeyPicture(preRoll_.front())) {
      preRollBytes_ -= sizeOf(preRoll_.front());
      preRoll_.pop_front();
    }
  };
  const Clock::TimePoint newest = preRoll_.back().arrived;
  for (;;) {
    auto nextKey = std::find_if(preRoll_.begin() + 1, preRoll_.end(), isKeyPicture);
    if (nextKey == preRoll_.end() || newest - nextKey->arrived < preRollSpan_) break;
    dropFront();
  }
  while (!preRoll_.empty() && preRollBytes_ > preRollMaxBytes_) dropFront();
}

std::shared_ptr<FeedSubscription> PacketFeed::subscribe(bool withPreRoll, FeedSubscription::Limits limits) {
  auto s = std::make_shared<FeedSubscription>();
  s->limits_ = limits;
  std::lock_guard lock(mutex_);
  if (withPreRoll)
    for (const FeedPacket& p : preRoll_) {
      FeedPacket copy = copyOf(p);
      if (copy.packet) s->push(std::move(copy));
    }
  subscribers_.push_back(s);
  listened_ = true;
  return s;
}

void PacketFeed::setPreRoll(std::chrono::milliseconds span, std::size_t maxBytes) {
  std::lock_guard lock(mutex_);
  preRollSpan_ = std::max(span, std::chrono::milliseconds(0));
  preRollMaxBytes_ = maxBytes;
  if (preRollSpan_.count() == 0) {
    preRoll_.clear();
    preRollBytes_ = 0;
  } else if (!preRoll_.empty()) {
    trimPreRoll();
  }
  listened_ = !subscribers_.empty() || preRollSpan_.count() > 0;
}

std::size_t PacketFeed::preRollBytes() const {
  std::lock_guard lock(mutex_);
  return preRollBytes_;
}

std::chrono::milliseconds PacketFeed::preRollSpan() const {
  std::lock_guard lock(mutex_);
  if (preRoll_.empty()) return std::chrono::milliseconds(0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(preRoll_.back().arrived - preRoll_.front().arrived);
}

Clock::TimePoint PacketFeed::lastPacketAt() const {
  return Clock::TimePoint(Clock::TimePoint::duration(lastPacketAt_.load(std::memory_order_relaxed)));
}

std::shared_ptr<const FeedStreams> PacketFeed::streams() const {
  std::lock_guard lock(mutex_);
  return streams_;
}

int PacketFeed::subscribers() const {
  std::lock_guard lock(mutex_);
  return int(std::count_if(subscribers_.begin(), subscribers_.end(), [](const auto& s) { return !s.expired(); }));
}

}  // namespace gw
