#pragma once
// LIVE555 shows the RTP timestamp of the packet just delivered to its subclasses only; a member
// pointer formed through a subclass reads it from any RTP source. Loop thread.
#include <liveMedia.hh>

#include <cstdint>

namespace gw::live {

struct RtpTimestamp : RTPSource {
  static std::uint32_t of(const RTPSource& source) { return source.*(&RtpTimestamp::fCurPacketRTPTimestamp); }
};

}  // namespace gw::live
