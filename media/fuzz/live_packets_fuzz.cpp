// Fuzzes what the live RTSP source does with the payloads a camera sends: PacketSink's joining of
// H.264/H.265 NAL units into pictures by RTP timestamp and marker bit, its hand-off of MPEG-4
// Part 2, JPEG and sound frames, the split of MPEG-4 packets that carry several pictures and the
// key-picture test on every picture (PictureKinds); and the MPEG-4 picture size read from a
// configuration as raw bytes.
//
// The first byte picks what is fed: a codec for PacketSink, or the configuration reader. For
// PacketSink the rest is a run of frames as LIVE555's depacketizer hands them on, each
//   flags (bit 0: the RTP marker bit, bit 1: cut short, bits 2-7: the RTP timestamp's step)
//   length (two bytes, big-endian), then that many payload bytes.
// What comes out must be whole, bounded packets: none empty, H.264/H.265 pictures in start-code
// form, MPEG-4 pictures split at their start codes, the queue within its bounds.
#include <BasicUsageEnvironment.hh>
#include <GroupsockHelper.hh>
#include <liveMedia.hh>

#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "media/decode/PictureKinds.h"
#include "media/source/live/LiveExchange.h"
#include "media/source/live/PacketSink.h"

namespace {

// LIVE555's subsession with the RTP source set from outside, as a depacketizer would set it.
class FuzzSession final : public MediaSession {
 public:
  explicit FuzzSession(UsageEnvironment& env) : MediaSession(env) {}
};

class FuzzSubsession final : public MediaSubsession {
 public:
  explicit FuzzSubsession(MediaSession& parent) : MediaSubsession(parent) {}
  void use(RTPSource* source) { fRTPSource = source; }
};

// Hands the sink one frame at a time, with the RTP timestamp and marker bit of its packet.
class FuzzRtpSource final : public RTPSource {
 public:
  FuzzRtpSource(UsageEnvironment& env, Groupsock* socket) : RTPSource(env, socket, 96, 90000) {}
  void setPacketReorderingThresholdTime(unsigned) override {}

  // False when the sink is not waiting for a frame.
  bool hand(const std::uint8_t* data, std::size_t size, std::uint32_t timestamp, bool marker, bool cut) {
    if (!waiting_) return false;
    waiting_ = false;
    fCurPacketRTPTimestamp = timestamp;
    fCurPacketMarkerBit = marker;
    fFrameSize = unsigned(size <= fMaxSize ? size : fMaxSize);
    fNumTruncatedBytes = unsigned(size - fFrameSize) + (cut ? 1 : 0);
    std::memcpy(fTo, data, fFrameSize);
    fPresentationTime.tv_sec = long(timestamp / 90000);
    fPresentationTime.tv_usec = long(timestamp % 90000) * 100 / 9;
    FramedSource::afterGetting(this);
    return true;
  }

 private:
  void doGetNextFrame() override { waiting_ = true; }
  void doStopGettingFrames() override { waiting_ = false; }
  bool waiting_ = false;
};

constexpr AVCodecID kCodecs[] = {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC,      AV_CODEC_ID_MPEG4,     AV_CODEC_ID_MJPEG,
                                 AV_CODEC_ID_AAC,  AV_CODEC_ID_AMR_NB, AV_CODEC_ID_PCM_MULAW};
constexpr std::size_t kCodecCount = sizeof kCodecs / sizeof kCodecs[0];

void check(bool ok) {
  if (!ok) std::abort();
}

void fuzzConfiguration(const std::uint8_t* data, std::size_t size) {
  gw::ff::CodecParametersPtr p(avcodec_parameters_alloc());
  check(p != nullptr);
  p->codec_type = AVMEDIA_TYPE_VIDEO;
  p->codec_id = AV_CODEC_ID_MPEG4;
  if (size > 0) {
    p->extradata = static_cast<std::uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    check(p->extradata != nullptr);
    std::memcpy(p->extradata, data, size);
    p->extradata_size = int(size);
  }
  gw::pictureSizeFromHeaders(*p);
  check(p->width >= 0 && p->height >= 0);
}

void fuzzPackets(AVCodecID codec, const std::uint8_t* data, std::size_t size) {
  static TaskScheduler* scheduler = BasicTaskScheduler::createNew(0);
  static UsageEnvironment* env = BasicUsageEnvironment::createNew(*scheduler);
  // LIVE555 objects that live as long as the process. An RTP source needs a socket; this one, on
  // loopback, is never read or written.
  static FuzzSession* session = new FuzzSession(*env);
  static FuzzSubsession* subsession = new FuzzSubsession(*session);
  static FuzzRtpSource* source = [] {
    ReceivingInterfaceAddr = htonl(INADDR_LOOPBACK);
    return new FuzzRtpSource(*env, new Groupsock(*env, nullAddress(), Port(0), 255));
  }();
  subsession->use(source);

  auto exchange = std::make_shared<gw::live::LiveExchange>();
  gw::live::PacketSink* sink = gw::live::PacketSink::createNew(*env, *subsession, codec, exchange);
  sink->startPlaying(*source, nullptr, nullptr);
  std::uint32_t timestamp = 0x12345678;
  std::size_t at = 0;
  while (at + 3 <= size) {
    const std::uint8_t flags = data[at];
    std::size_t length = (std::size_t(data[at + 1]) << 8) | data[at + 2];
    at += 3;
    if (length > size - at) length = size - at;
    timestamp += std::uint32_t(flags >> 2) * 3000;
    check(source->hand(data + at, length, timestamp, (flags & 1) != 0, (flags & 2) != 0));
    at += length;
  }
  sink->stopPlaying();
  Medium::close(sink);

  const bool video = avcodec_get_type(codec) == AVMEDIA_TYPE_VIDEO;
  std::size_t bytes = 0;
  check(exchange->queued().size() <= gw::live::LiveExchange::kMaxQueuedPackets);
  for (const gw::ff::PacketPtr& packet : exchange->queued()) {
    check(packet && packet->size > 0 && packet->data != nullptr);
    check(packet->stream_index == (video ? gw::StreamSource::kVideo : gw::StreamSource::kAudio));
    if (codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC) {
      static constexpr std::uint8_t kStartCode[] = {0, 0, 0, 1};
      check(packet->size > 4 && std::memcmp(packet->data, kStartCode, 4) == 0);
    }
    // The later pictures split out of one MPEG-4 packet begin at their VOP start code.
    if (packet->pts == AV_NOPTS_VALUE) {
      static constexpr std::uint8_t kVopStart[] = {0, 0, 1, 0xB6};
      check(codec == AV_CODEC_ID_MPEG4 && packet->size >= 4 && std::memcmp(packet->data, kVopStart, 4) == 0);
    }
    bytes += std::size_t(packet->size);
  }
  check(bytes == exchange->queuedBytes() && bytes <= gw::live::LiveExchange::kMaxQueuedBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t selector = data[0] % (kCodecCount + 1);
  if (selector == kCodecCount) fuzzConfiguration(data + 1, size - 1);
  else fuzzPackets(kCodecs[selector], data + 1, size - 1);
  return 0;
}
