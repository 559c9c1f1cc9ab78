#include "media/source/live/PacketPieces.h"

#include <cstring>
#include <utility>

namespace gw::live {
namespace {

using Part = PictureAssembly::Part;

// A fragmentation unit's start and end bits (its FU header) as a piece's place.
Part fragmentPart(unsigned char fuHeader) {
  const bool first = fuHeader & 0x80, last = fuHeader & 0x40;
  if (first == last) return first ? Part::Whole : Part::Middle;
  return first ? Part::First : Part::Last;
}

// In each source below, every packet is a frame of its own (it begins and completes one):
// LIVE555 hands each on as it comes and forgets nothing when one before it was lost.

// MPEG-4 Part 2: the payload is the elementary stream, cut anywhere.
class Mpeg4Pieces final : public MultiFramedRTPSource, public PacketPieces {
 public:
  Mpeg4Pieces(UsageEnvironment& env, Groupsock* socket, unsigned char payloadType, unsigned frequency)
      : MultiFramedRTPSource(env, socket, payloadType, frequency) {}
  Part lastPart() const override { return Part::Whole; }

 protected:
  Boolean processSpecialHeader(BufferedPacket*, unsigned& headerSize) override {
    headerSize = 0;
    fCurrentPacketBeginsFrame = fCurrentPacketCompletesFrame = True;
    return True;
  }
  char const* MIMEtype() const override { return "video/MP4V-ES"; }
};

// H.264 and H.265: LIVE555 takes the NAL units out of single and aggregation packets and the
// fragmentation units' headers off; their start and end bits are read here first.
template <typename Source, bool (*isFragmentationUnit)(unsigned char), unsigned kFuHeaderAt>
class NalPieces final : public Source, public PacketPieces {
 public:
  template <typename... Args>
  explicit NalPieces(Args&&... args) : Source(std::forward<Args>(args)...) {}
  Part lastPart() const override { return part_; }

 protected:
  Boolean processSpecialHeader(BufferedPacket* packet, unsigned& headerSize) override {
    const unsigned char* d = packet->data();
    const Part part = packet->dataSize() > kFuHeaderAt && isFragmentationUnit(d[0]) ? fragmentPart(d[kFuHeaderAt])
                                                                                   : Part::Whole;
    if (!Source::processSpecialHeader(packet, headerSize)) return False;
    part_ = part;
    this->fCurrentPacketBeginsFrame = this->fCurrentPacketCompletesFrame = True;
    return True;
  }

 private:
  Part part_ = Part::Whole;
};

bool isH264Fragment(unsigned char header) { return (header & 0x1f) == 28 || (header & 0x1f) == 29; }  // FU-A, FU-B
bool isH265Fragment(unsigned char header) { return ((header >> 1) & 0x3f) == 49; }
using H264Pieces = NalPieces<H264VideoRTPSource, isH264Fragment, 1>;
using H265Pieces = NalPieces<H265VideoRTPSource, isH265Fragment, 2>;

}  // namespace

RTPSource* packetByPacketSource(MediaSubsession& subsession, Groupsock* rtpSocket) {
  if (std::strcmp(subsession.protocolName(), "RTP") != 0) return nullptr;
  UsageEnvironment& env = subsession.parentSession().envir();
  const char* codec = subsession.codecName();
  const unsigned char payloadType = subsession.rtpPayloadFormat();
  const unsigned frequency = subsession.rtpTimestampFrequency();
  if (std::strcmp(codec, "MP4V-ES") == 0) return new Mpeg4Pieces(env, rtpSocket, payloadType, frequency);
  if (std::strcmp(codec, "H264") == 0) return new H264Pieces(env, rtpSocket, payloadType, frequency);
  if (std::strcmp(codec, "H265") == 0)
    // As LIVE555 decides it: decoding order numbers come with a de-packetization buffer.
    return new H265Pieces(env, rtpSocket, payloadType,
                          subsession.attrVal_unsigned("sprop-depack-buf-nalus") > 0 ? True : False, frequency);
  return nullptr;
}

}  // namespace gw::live
