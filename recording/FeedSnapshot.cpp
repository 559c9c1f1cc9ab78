#include "recording/FeedSnapshot.h"

#include "media/FfmpegHandles.h"
#include "media/Movie.h"
#include "media/PacketFeed.h"
#include "media/decode/KeyPicture.h"
#include "media/source/StreamSource.h"
#include "platform/HandOff.h"

#include <chrono>

namespace gw {
namespace {

constexpr std::chrono::milliseconds kPoll{200};

}  // namespace

FeedSnapshot::FeedSnapshot(std::shared_ptr<Movie> movie) : movie_(std::move(movie)) {
  if (!movie_) return;
  subscription_ = movie_->packetFeed()->subscribe();
  reader_ = std::thread([this] { run(); });
}

FeedSnapshot::~FeedSnapshot() {
  stop_ = true;
  if (subscription_) subscription_->close();
  if (reader_.joinable()) reader_.join();
}

QImage FeedSnapshot::pictureOf(const AVCodecParameters& parameters, const AVPacket& key) {
  const ff::FramePtr frame = decodeKeyPicture(parameters, key);
  if (!frame) return {};
  QImage picture(frame->width, frame->height, QImage::Format_RGB32);
  if (picture.isNull()) return {};
  ff::SwsContextPtr scaler(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                          frame->height, AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler) return {};
  std::uint8_t* out[4] = {picture.bits(), nullptr, nullptr, nullptr};
  const int outStride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
  if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, out, outStride) != frame->height) return {};
  return picture;
}

void FeedSnapshot::run() {
  while (!stop_) {
    std::optional<FeedPacket> p = subscription_->next(kPoll);
    if (!p) continue;
    const AVPacket& packet = *p->packet;
    if (packet.stream_index != StreamSource::kVideo || !(packet.flags & AV_PKT_FLAG_KEY) || !p->streams->video) continue;
    QImage picture = pictureOf(*p->streams->video, packet);
    if (picture.isNull()) continue;  // the next key picture may (the time limit is the caller's)
    // Delivered on the main thread while this object lives: its destructor waits for this thread
    // and Qt drops what was posted to an object that is gone.
    invokeHandedOver(this, [this, picture = std::move(picture)] { emit taken(picture); });
    return;
  }
}

}  // namespace gw
