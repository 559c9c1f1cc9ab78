#pragma once
// The end of one received stream: takes what LIVE555's RTP source completes and puts whole
// pictures (and sound frames) into the exchange's queue. LIVE555 completes an MPEG-4 Part 2 or
// JPEG picture with its marker-bit packet; H.264 and H.265 come as single NAL units, which are
// joined here into one access unit (Annex B) that goes on with the marker-bit packet's last
// picture NAL unit, or when a NAL unit of a later picture (another RTP timestamp) arrives.
// Loop thread.
#include <liveMedia.hh>

#include <cstdint>
#include <memory>
#include <vector>

#include "media/source/live/LiveExchange.h"

namespace gw::live {

class PacketSink final : public MediaSink {
 public:
  static PacketSink* createNew(UsageEnvironment& env, MediaSubsession& subsession, AVCodecID codec,
                               std::shared_ptr<LiveExchange> exchange);

 protected:
  PacketSink(UsageEnvironment& env, MediaSubsession& subsession, AVCodecID codec,
             std::shared_ptr<LiveExchange> exchange);
  Boolean continuePlaying() override;

 private:
  static void afterGettingFrame(void* self, unsigned size, unsigned truncated, timeval presentation,
                                unsigned durationUs);
  void gotFrame(unsigned size, unsigned truncated, timeval presentation);
  void deliverAmr(unsigned size, std::int64_t pts);
  void joinNalUnit(const std::uint8_t* data, std::size_t size, std::int64_t pts, std::uint32_t timestamp, bool marker,
                   bool cut);
  void finishAccessUnit();
  // Into the queue; MPEG-4 Part 2 split into one packet per picture.
  void deliver(const std::uint8_t* data, std::size_t size, std::int64_t pts);
  void damaged();

  MediaSubsession& subsession_;
  const AVCodecID codec_;
  const bool video_;
  const std::shared_ptr<LiveExchange> exchange_;
  // What the RTP source fills; left uninitialised, so only the pages pictures reach are resident.
  const std::size_t bufferSize_;
  const std::unique_ptr<std::uint8_t[]> buffer_;
  std::vector<std::uint8_t> accessUnit_;    // H.264/H.265: the NAL units of one picture so far
  std::int64_t accessUnitPts_ = 0;
  std::uint32_t accessUnitTimestamp_ = 0;  // RTP's, shared by the picture's NAL units
  bool accessUnitOpen_ = false;  // NAL units of a picture came; it has not gone on yet
  bool accessUnitDamaged_ = false;
};

}  // namespace gw::live
