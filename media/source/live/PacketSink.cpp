#include "media/source/live/PacketSink.h"

#include <cstring>

#include "media/decode/PictureKinds.h"

namespace gw::live {
namespace {

// A 4K key picture of H.264/H.265 at a camera's usual rates stays below a few megabytes; a
// picture that does not fit is dropped (the stream goes on at the next key picture).
constexpr std::size_t kPictureBuffer = 4u << 20;
constexpr std::size_t kSoundBuffer = 64u << 10;
constexpr std::uint8_t kStartCode[] = {0, 0, 0, 1};

// Whether a NAL unit carries a slice of the picture (not a parameter set, SEI or delimiter).
bool isPictureNalUnit(AVCodecID codec, std::uint8_t header) {
  if (codec == AV_CODEC_ID_H264) {
    const int type = header & 0x1f;
    return type >= 1 && type <= 5;
  }
  return ((header >> 1) & 0x3f) < 32;
}

// LIVE555 shows the RTP timestamp of the packet just delivered to its subclasses only; a member
// pointer formed through a subclass reads it from any RTP source.
struct RtpTimestamp : RTPSource {
  static std::uint32_t of(const RTPSource& source) { return source.*(&RtpTimestamp::fCurPacketRTPTimestamp); }
};

std::int64_t microseconds(const timeval& t) { return std::int64_t(t.tv_sec) * 1000000 + t.tv_usec; }

}  // namespace

PacketSink* PacketSink::createNew(UsageEnvironment& env, MediaSubsession& subsession, AVCodecID codec,
                                  std::shared_ptr<LiveExchange> exchange) {
  return new PacketSink(env, subsession, codec, std::move(exchange));
}

PacketSink::PacketSink(UsageEnvironment& env, MediaSubsession& subsession, AVCodecID codec,
                       std::shared_ptr<LiveExchange> exchange)
    : MediaSink(env),
      subsession_(subsession),
      codec_(codec),
      video_(avcodec_get_type(codec) == AVMEDIA_TYPE_VIDEO),
      exchange_(std::move(exchange)),
      bufferSize_(video_ ? kPictureBuffer : kSoundBuffer),
      buffer_(new std::uint8_t[bufferSize_]) {}

Boolean PacketSink::continuePlaying() {
  if (!fSource) return False;
  fSource->getNextFrame(buffer_.get(), unsigned(bufferSize_), &PacketSink::afterGettingFrame, this,
                        &MediaSink::onSourceClosure, this);
  return True;
}

void PacketSink::afterGettingFrame(void* self, unsigned size, unsigned truncated, timeval presentation,
                                   unsigned) {
  auto* sink = static_cast<PacketSink*>(self);
  sink->gotFrame(size, truncated, presentation);
  sink->continuePlaying();
}

void PacketSink::gotFrame(unsigned size, unsigned truncated, timeval presentation) {
  const std::int64_t pts = microseconds(presentation);
  if (size == 0 || size > bufferSize_) return;
  if (codec_ == AV_CODEC_ID_H264 || codec_ == AV_CODEC_ID_HEVC) {
    // A NAL unit cut short damages its whole picture, the slices before it included.
    RTPSource* rtp = subsession_.rtpSource();
    joinNalUnit(buffer_.get(), size, pts, rtp ? RtpTimestamp::of(*rtp) : 0, rtp && rtp->curPacketMarkerBit(),
                truncated > 0);
    return;
  }
  if (truncated > 0) {
    if (video_) damaged();
    return;
  }
  if (codec_ == AV_CODEC_ID_AMR_NB) return deliverAmr(size, pts);
  deliver(buffer_.get(), size, pts);
}

// LIVE555's AMR source hands out each frame's speech bits and keeps its one-byte header
// (frame type and quality) apart; libavcodec's decoder reads the type from the frame's first
// byte, so the header goes back in front.
void PacketSink::deliverAmr(unsigned size, std::int64_t pts) {
  auto* amr = static_cast<AMRAudioSource*>(subsession_.readSource());
  if (!amr || size + 1 > bufferSize_) return;
  std::memmove(buffer_.get() + 1, buffer_.get(), size);
  buffer_[0] = amr->lastFrameHeader();
  deliver(buffer_.get(), size + 1, pts);
}

void PacketSink::joinNalUnit(const std::uint8_t* data, std::size_t size, std::int64_t pts, std::uint32_t timestamp,
                             bool marker, bool cut) {
  // A camera that never sets the marker bit still gets its pictures through, one picture late.
  // The NAL units of one picture share its RTP timestamp; their presentation times need not
  // agree, as LIVE555 moves the clock under them when a sender report arrives mid-picture.
  if (accessUnitOpen_ && timestamp != accessUnitTimestamp_) finishAccessUnit();
  if (!accessUnitOpen_) {
    accessUnitOpen_ = true;
    accessUnitPts_ = pts;
    accessUnitTimestamp_ = timestamp;
    accessUnitDamaged_ = false;
  }
  if (cut || accessUnit_.size() + sizeof kStartCode + size > kPictureBuffer) {
    accessUnitDamaged_ = true;
  } else if (!accessUnitDamaged_) {
    accessUnit_.insert(accessUnit_.end(), std::begin(kStartCode), std::end(kStartCode));
    accessUnit_.insert(accessUnit_.end(), data, data + size);
  }
  // The marker bit is the picture's last packet; in a packet of several NAL units (STAP) every
  // one carries it, so the picture ends with the first of its slices among them.
  if (marker && isPictureNalUnit(codec_, data[0])) finishAccessUnit();
}

void PacketSink::finishAccessUnit() {
  if (!accessUnitOpen_) return;
  if (accessUnitDamaged_) damaged();
  else if (!accessUnit_.empty()) deliver(accessUnit_.data(), accessUnit_.size(), accessUnitPts_);
  accessUnit_.clear();
  accessUnitOpen_ = false;
  accessUnitDamaged_ = false;
}

void PacketSink::deliver(const std::uint8_t* data, std::size_t size, std::int64_t pts) {
  const std::vector<std::size_t> starts =
      video_ ? pictureStarts(codec_, data, size) : std::vector<std::size_t>{0};
  std::lock_guard lock(exchange_->mutex);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : size;
    ff::PacketPtr packet = ff::makePacket();
    if (!packet || av_new_packet(packet.get(), int(end - starts[i])) < 0) return;
    std::memcpy(packet->data, data + starts[i], end - starts[i]);
    packet->stream_index = video_ ? StreamSource::kVideo : StreamSource::kAudio;
    packet->pts = i == 0 ? pts : AV_NOPTS_VALUE;
    if (video_ && isKeyPicture(codec_, packet->data, std::size_t(packet->size))) packet->flags |= AV_PKT_FLAG_KEY;
    exchange_->push(std::move(packet), video_);
  }
}

// A picture that could not be received whole: what follows up to the next key picture would
// only show smears.
void PacketSink::damaged() {
  std::lock_guard lock(exchange_->mutex);
  exchange_->dropUntilKey = true;
}

}  // namespace gw::live
