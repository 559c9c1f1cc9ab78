#pragma once
// RTP picture sources that hand on every packet's payload as it came, instead of LIVE555's own,
// which throw a whole picture (MPEG-4 Part 2) or NAL unit (H.264/H.265 fragmentation units)
// away when one of its packets is lost: behind a lossy link that threw away most pictures, and
// the pictures built on them showed smears. PacketSink joins the pieces itself
// (PictureAssembly), from their sequence numbers and the fragmentation units' start and end.
//
// The live route's media session (InterleavedSession) makes these sources for MP4V-ES, H264 and
// H265 over RTP, and LIVE555's own for everything else. Loop thread, like every LIVE555 object.
#include <liveMedia.hh>

#include "media/source/live/PictureAssembly.h"

namespace gw::live {

// What such a source tells about the piece it handed on last (its RTP sequence number,
// timestamp and marker bit are the RTPSource's own).
class PacketPieces {
 public:
  virtual PictureAssembly::Part lastPart() const = 0;

 protected:
  ~PacketPieces() = default;
};

// The source above for `subsession`'s codec, reading `rtpSocket`; null for a codec or protocol
// it has none for (then LIVE555's own serves).
RTPSource* packetByPacketSource(MediaSubsession& subsession, Groupsock* rtpSocket);

}  // namespace gw::live
