#pragma once
// The compressed packets one movie receives, handed on to whoever else wants them (the slot's
// recorder): one connection to the camera serves the tile, the recording and the snapshot.
//
// The movie's worker publishes every packet its source gives, with the stream's codec
// parameters (new with each connection); each subscriber gets its own bounded queue and reads
// it on a thread of its own. A subscriber that falls behind loses what waits in its queue and
// goes on at the next key picture, so a stuck reader never holds up the picture nor grows
// without bound. The feed can also keep the last seconds of packets (from a key picture, within
// a byte cap), which a new subscriber gets first: an alarm recording starts before the alarm.
//
// Thread-safe: publish() from the movie's worker, subscribe() and the settings from any thread,
// a subscription's next() from its reader's thread.
#include "media/Clock.h"
#include "media/FfmpegHandles.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace gw {

class StreamSource;

// What one connection's packets are: codec parameters and time bases, by StreamSource's
// stream indices. Never changed once handed out (a sound learnt late makes a new one).
struct FeedStreams {
  ff::CodecParametersPtr video;  // null: a stream without picture
  AVRational videoTimeBase{1, 1000000};
  ff::CodecParametersPtr audio;  // null: no sound (yet)
  AVRational audioTimeBase{1, 1000000};
  std::uint64_t connection = 0;  // counts the movie's connections: timestamps start afresh
};

struct FeedPacket {
  ff::PacketPtr packet;  // a reference to the received data; stream_index kVideo or kAudio
  std::shared_ptr<const FeedStreams> streams;
  Clock::TimePoint arrived{};
};

class FeedSubscription {
 public:
  // The next packet, waiting at most `wait`; nothing when none came or the subscription was
  // closed.
  std::optional<FeedPacket> next(std::chrono::milliseconds wait);
  // Ends every wait at once; nothing more is queued.
  void close();
  // Packets lost because the reader fell behind.
  std::uint64_t dropped() const { return dropped_; }

  struct Limits {
    std::size_t packets = 3000;
    std::size_t bytes = std::size_t(48) << 20;
  };

 private:
  friend class PacketFeed;
  void push(FeedPacket packet);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<FeedPacket> queue_;
  std::size_t bytes_ = 0;
  bool closed_ = false;
  bool awaitKey_ = false;  // lost packets: nothing until the next key picture
  Limits limits_;
  std::atomic<std::uint64_t> dropped_{0};
};

class PacketFeed {
 public:
  explicit PacketFeed(std::shared_ptr<Clock> clock = Clock::steady());

  // The movie's worker: a connection opened (its streams), a packet read from it, the
  // connection ended.
  void connected(const StreamSource& source);
  void publish(const AVPacket& packet, const StreamSource& source);
  void disconnected();

  // A new reader; `withPreRoll`: the packets kept from before (see setPreRoll) come first.
  std::shared_ptr<FeedSubscription> subscribe(bool withPreRoll = false,
                                              FeedSubscription::Limits limits = FeedSubscription::Limits{});
  // Keep the last `span` of packets, starting at a key picture, at most `maxBytes`; a zero
  // span keeps none. What is kept before a reader asks for it costs memory only.
  void setPreRoll(std::chrono::milliseconds span, std::size_t maxBytes);
  std::size_t preRollBytes() const;
  std::chrono::milliseconds preRollSpan() const;  // from its first kept packet to its newest

  // Counts every packet published; and when the last came (none: the epoch).
  std::uint64_t packetsPublished() const { return published_; }
  Clock::TimePoint lastPacketAt() const;
  std::shared_ptr<const FeedStreams> streams() const;
  int subscribers() const;
  const std::shared_ptr<Clock>& clock() const { return clock_; }

 private:
  void trimPreRoll();
  std::shared_ptr<const FeedStreams> streamsFor(const StreamSource& source);

  const std::shared_ptr<Clock> clock_;
  mutable std::mutex mutex_;
  std::shared_ptr<const FeedStreams> streams_;
  std::uint64_t connections_ = 0;
  std::vector<std::weak_ptr<FeedSubscription>> subscribers_;
  std::atomic<bool> listened_{false};  // subscribers or a pre-roll: worth copying packets
  std::deque<FeedPacket> preRoll_;
  std::size_t preRollBytes_ = 0;
  std::chrono::milliseconds preRollSpan_{0};
  std::size_t preRollMaxBytes_ = 0;
  std::atomic<Clock::TimePoint::rep> lastPacketAt_{0};  // time_since_epoch: read without the lock
  std::atomic<std::uint64_t> published_{0};
};

}  // namespace gw
