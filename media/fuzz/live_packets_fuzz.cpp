// Fuzzes what the live RTSP source does with the payloads a camera sends: PacketSink's joining of
// H.264/H.265 NAL units into pictures by RTP timestamp and marker bit, its hand-off of MPEG-4
// Part 2, JPEG and sound frames, the split of MPEG-4 packets that carry several pictures and the
// key-picture test on every picture (PictureKinds); and the MPEG-4 picture size read from a
// configuration as raw bytes.
//
// The first byte picks what is fed: a codec for PacketSink, or the configuration reader (its
// value modulo the codec count + 1); and whether the frames come as LIVE555's depacketizers
// hand them on, or packet by packet with sequence numbers, as the route's own sources do
// (PacketPieces; the value divided by the codec count + 1 is odd). The rest is a run of frames,
//   flags (bit 0: the RTP marker bit, bit 1: cut short, bits 2-7: the RTP timestamp's step),
//   packet by packet only: a byte (bits 0-3: the sequence number's step, 0 for another NAL unit
//   of the same packet, more than 1 for lost packets; bits 4-5: the piece's place in its NAL
//   unit: whole, first, middle, last),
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
#include "media/source/live/PacketPieces.h"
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
class FuzzRtpSource : public RTPSource {
 public:
  FuzzRtpSource(UsageEnvironment& env, Groupsock* socket) : RTPSource(env, socket, 96, 90000) {}
  void setPacketReorderingThresholdTime(unsigned) override {}

  // False when the sink is not waiting for a frame.
  bool hand(const std::uint8_t* data, std::size_t size, std::uint32_t timestamp, bool marker, bool cut,
            std::uint16_t sequence = 0) {
    if (!waiting_) return false;
    waiting_ = false;
    fCurPacketRTPTimestamp = timestamp;
    fCurPacketMarkerBit = marker;
    fCurPacketRTPSeqNum = sequence;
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

// The same, packet by packet: each frame's sequence number and place in its NAL unit.
class FuzzPieceSource final : public FuzzRtpSource, public gw::live::PacketPieces {
 public:
  using FuzzRtpSource::FuzzRtpSource;
  gw::live::PictureAssembly::Part lastPart() const override { return part; }
  gw::live::PictureAssembly::Part part = gw::live::PictureAssembly::Part::Whole;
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

void fuzzPackets(AVCodecID codec, bool pieces, const std::uint8_t* data, std::size_t size) {
  static TaskScheduler* scheduler = BasicTaskScheduler::createNew(0);
  static UsageEnvironment* env = BasicUsageEnvironment::createNew(*scheduler);
  // LIVE555 objects that live as long as the process. An RTP source needs a socket; this one, on
  // loopback, is never read or written.
  static FuzzSession* session = new FuzzSession(*env);
  static FuzzSubsession* subsession = new FuzzSubsession(*session);
  static FuzzRtpSource* frames = [] {
    ReceivingInterfaceAddr = htonl(INADDR_LOOPBACK);
    return new FuzzRtpSource(*env, new Groupsock(*env, nullAddress(), Port(0), 255));
  }();
  static FuzzPieceSource* packets = new FuzzPieceSource(*env, new Groupsock(*env, nullAddress(), Port(0), 255));
  FuzzRtpSource* source = pieces ? packets : frames;
  subsession->use(source);

  auto exchange = std::make_shared<gw::live::LiveExchange>();
  gw::live::PacketSink* sink = gw::live::PacketSink::createNew(*env, *subsession, codec, exchange);
  sink->startPlaying(*source, nullptr, nullptr);
  std::uint32_t timestamp = 0x12345678;
  std::uint16_t sequence = 0xfff0;  // wraps round within a seed
  const std::size_t header = pieces ? 4 : 3;
  std::size_t at = 0;
  while (at + header <= size) {
    const std::uint8_t flags = data[at];
    if (pieces) {
      sequence = std::uint16_t(sequence + (data[at + 1] & 0x0f));
      packets->part = gw::live::PictureAssembly::Part((data[at + 1] >> 4) & 3);
    }
    std::size_t length = (std::size_t(data[at + header - 2]) << 8) | data[at + header - 1];
    at += header;
    if (length > size - at) length = size - at;
    timestamp += std::uint32_t(flags >> 2) * 3000;
    check(source->hand(data + at, length, timestamp, (flags & 1) != 0, (flags & 2) != 0, sequence));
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
  const bool pieces = (data[0] / (kCodecCount + 1)) % 2 == 1;
  if (selector == kCodecCount) fuzzConfiguration(data + 1, size - 1);
  else fuzzPackets(kCodecs[selector], pieces, data + 1, size - 1);
  return 0;
}
