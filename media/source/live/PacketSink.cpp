#include "media/source/live/PacketSink.h"

#include <cstring>

#include "media/decode/PictureKinds.h"
#include "media/source/live/PacketPieces.h"
#include "media/source/live/RtpTimestamp.h"

namespace gw::live {
namespace {

// A 4K key picture of H.264/H.265 at a camera's usual rates stays below a few megabytes; a
// picture that does not fit is dropped (the stream goes on at the next key picture).
constexpr std::size_t kPictureBuffer = 4u << 20;
constexpr std::size_t kSoundBuffer = 64u << 10;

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
      buffer_(new std::uint8_t[bufferSize_]) {
  if (codec == AV_CODEC_ID_MPEG4 || codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC) {
    using Fate = PictureAssembly::Fate;
    assembly_ = std::make_unique<PictureAssembly>(
        codec, kPictureBuffer, [this](const std::uint8_t* data, std::size_t size, std::int64_t pts, Fate fate) {
          if (fate == Fate::Cut) return damaged();
          deliver(data, size, pts, fate == Fate::Show);
        });
  }
}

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
  if (assembly_) return addPiece(size, truncated > 0, pts);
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

void PacketSink::addPiece(unsigned size, bool cut, std::int64_t pts) {
  PictureAssembly::Piece piece;
  piece.data = {buffer_.get(), size};
  piece.pts = pts;
  piece.cut = cut;
  // The NAL units of one picture share its RTP timestamp; their presentation times need not
  // agree, as LIVE555 moves the clock under them when a sender report arrives mid-picture.
  if (RTPSource* rtp = subsession_.rtpSource()) {
    piece.timestamp = RtpTimestamp::of(*rtp);
    piece.marker = rtp->curPacketMarkerBit();
    // The subsession keeps its source; the cast is made once, not for every packet.
    if (rtp != piecesOf_) {
      piecesOf_ = rtp;
      pieces_ = dynamic_cast<const PacketPieces*>(rtp);
    }
    if (pieces_) {
      piece.sequence = rtp->curPacketRTPSeqNum();
      piece.part = pieces_->lastPart();
    }
  }
  assembly_->add(piece);
}

void PacketSink::deliver(const std::uint8_t* data, std::size_t size, std::int64_t pts, bool show) {
  // A sound frame is one packet; it comes 50 times a second, so it gets no list of starts.
  const std::vector<std::size_t> starts = video_ ? pictureStarts(codec_, data, size) : std::vector<std::size_t>{};
  const std::size_t count = video_ ? starts.size() : 1;
  std::lock_guard lock(exchange_->mutex);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t begin = video_ ? starts[i] : 0;
    const std::size_t end = i + 1 < count ? starts[i + 1] : size;
    ff::PacketPtr packet = ff::makePacket();
    if (!packet || av_new_packet(packet.get(), int(end - begin)) < 0) return;
    std::memcpy(packet->data, data + begin, end - begin);
    packet->stream_index = video_ ? StreamSource::kVideo : StreamSource::kAudio;
    packet->pts = i == 0 ? pts : AV_NOPTS_VALUE;
    if (video_ && isKeyPicture(codec_, packet->data, std::size_t(packet->size))) packet->flags |= AV_PKT_FLAG_KEY;
    if (!show) packet->flags |= AV_PKT_FLAG_DISCARD;
    exchange_->push(std::move(packet), video_);
  }
}

// A picture cut short by the receiver (a piece larger than the sink's buffer, a picture over
// 4 MiB): the camera's next ones will not fit either, and what follows up to the next key
// picture would only show smears of a reference never decoded. (A picture the link lost is
// another matter: PictureAssembly.)
void PacketSink::damaged() {
  std::lock_guard lock(exchange_->mutex);
  exchange_->dropUntilKey = true;
}

}  // namespace gw::live
