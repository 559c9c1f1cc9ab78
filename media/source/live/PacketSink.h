#pragma once
// The end of one received stream: takes what LIVE555's RTP source hands on and puts whole
// pictures (and sound frames) into the exchange's queue. MPEG-4 Part 2, H.264 and H.265 come
// packet by packet (PacketPieces) and are joined here (PictureAssembly) into one picture that
// goes on with its marker-bit packet, or when a piece of a later picture (another RTP
// timestamp) arrives; a picture damaged by the link goes on marked not to be shown when too
// little of it came (AV_PKT_FLAG_DISCARD: the decoder still keeps it as a reference). LIVE555
// completes a JPEG picture with its marker-bit packet. Loop thread.
#include <liveMedia.hh>

#include <cstdint>
#include <memory>
#include <vector>

#include "media/source/live/LiveExchange.h"
#include "media/source/live/PictureAssembly.h"

namespace gw::live {

class PacketPieces;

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
  void addPiece(unsigned size, bool cut, std::int64_t pts);
  // Into the queue; MPEG-4 Part 2 split into one packet per picture.
  void deliver(const std::uint8_t* data, std::size_t size, std::int64_t pts, bool show = true);
  void damaged();

  MediaSubsession& subsession_;
  const AVCodecID codec_;
  const bool video_;
  const std::shared_ptr<LiveExchange> exchange_;
  // What the RTP source fills; left uninitialised, so only the pages pictures reach are resident.
  const std::size_t bufferSize_;
  const std::unique_ptr<std::uint8_t[]> buffer_;
  std::unique_ptr<PictureAssembly> assembly_;  // MPEG-4 Part 2, H.264, H.265
  const RTPSource* piecesOf_ = nullptr;  // the RTP source pieces_ was cast from
  const PacketPieces* pieces_ = nullptr;
};

}  // namespace gw::live
