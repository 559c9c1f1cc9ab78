#include "media/source/live/PacketPieces.h"

#include <cstring>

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

// H.264: LIVE555 takes the NAL units out of single and aggregation packets and the
// fragmentation units' headers off; their start and end bits are read here first.
class H264Pieces final : public H264VideoRTPSource, public PacketPieces {
 public:
  H264Pieces(UsageEnvironment& env, Groupsock* socket, unsigned char payloadType, unsigned frequency)
      : H264VideoRTPSource(env, socket, payloadType, frequency) {}
  Part lastPart() const override { return part_; }

 protected:
  Boolean processSpecialHeader(BufferedPacket* packet, unsigned& headerSize) override {
    const unsigned char* d = packet->data();
    const unsigned type = packet->dataSize() >= 1 ? d[0] & 0x1f : 0;
    const Part part = (type == 28 || type == 29) && packet->dataSize() >= 2 ? fragmentPart(d[1]) : Part::Whole;
    if (!H264VideoRTPSource::processSpecialHeader(packet, headerSize)) return False;
    part_ = part;
    fCurrentPacketBeginsFrame = fCurrentPacketCompletesFrame = True;
    return True;
  }

 private:
  Part part_ = Part::Whole;
};

// H.265: the same, with its two-byte NAL unit header and the FU header after it.
class H265Pieces final : public H265VideoRTPSource, public PacketPieces {
 public:
  H265Pieces(UsageEnvironment& env, Groupsock* socket, unsigned char payloadType, Boolean don, unsigned frequency)
      : H265VideoRTPSource(env, socket, payloadType, don, frequency) {}
  Part lastPart() const override { return part_; }

 protected:
  Boolean processSpecialHeader(BufferedPacket* packet, unsigned& headerSize) override {
    const unsigned char* d = packet->data();
    const unsigned type = packet->dataSize() >= 1 ? (d[0] >> 1) & 0x3f : 0;
    const Part part = type == 49 && packet->dataSize() >= 3 ? fragmentPart(d[2]) : Part::Whole;
    if (!H265VideoRTPSource::processSpecialHeader(packet, headerSize)) return False;
    part_ = part;
    fCurrentPacketBeginsFrame = fCurrentPacketCompletesFrame = True;
    return True;
  }

 private:
  Part part_ = Part::Whole;
};

class PiecewiseSubsession final : public MediaSubsession {
 public:
  explicit PiecewiseSubsession(MediaSession& parent) : MediaSubsession(parent) {}

 protected:
  Boolean createSourceObjects(int useSpecialRtpOffset) override {
    if (std::strcmp(fProtocolName, "RTP") == 0) {
      if (std::strcmp(fCodecName, "MP4V-ES") == 0)
        fRTPSource = new Mpeg4Pieces(env(), fRTPSocket, fRTPPayloadFormat, fRTPTimestampFrequency);
      else if (std::strcmp(fCodecName, "H264") == 0)
        fRTPSource = new H264Pieces(env(), fRTPSocket, fRTPPayloadFormat, fRTPTimestampFrequency);
      else if (std::strcmp(fCodecName, "H265") == 0)
        // As LIVE555 decides it: decoding order numbers come with a de-packetization buffer.
        fRTPSource = new H265Pieces(env(), fRTPSocket, fRTPPayloadFormat,
                                    attrVal_unsigned("sprop-depack-buf-nalus") > 0 ? True : False,
                                    fRTPTimestampFrequency);
      if (fRTPSource) {
        fReadSource = fRTPSource;
        return True;
      }
    }
    return MediaSubsession::createSourceObjects(useSpecialRtpOffset);
  }
};

class PiecewiseSession final : public MediaSession {
 public:
  static MediaSession* createNew(UsageEnvironment& env, const char* sdp) {
    auto* session = new PiecewiseSession(env);
    if (session->initializeWithSDP(sdp)) return session;
    Medium::close(session);
    return nullptr;
  }

 protected:
  explicit PiecewiseSession(UsageEnvironment& env) : MediaSession(env) {}
  MediaSubsession* createNewMediaSubsession() override { return new PiecewiseSubsession(*this); }
};

}  // namespace

MediaSession* packetByPacketSession(UsageEnvironment& env, const char* sdp) {
  return PiecewiseSession::createNew(env, sdp);
}

}  // namespace gw::live
