#include "media/source/StreamSource.h"

#include <algorithm>
#include <string_view>

namespace gw {
namespace {

constexpr std::int64_t kEstimateMarginMs = 1000;

class FormatSource final : public StreamSource {
 public:
  explicit FormatSource(ff::FormatContextPtr input) : input_(std::move(input)) {
    videoIndex_ = av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A stream without a picture may still be heard (a sound-only camera).
    audioIndex_ = av_find_best_stream(input_.get(), AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
      if (int(i) != videoIndex_ && int(i) != audioIndex_) input_->streams[i]->discard = AVDISCARD_ALL;
    }
  }

  const AVCodecParameters* videoParameters() const override {
    return videoIndex_ < 0 ? nullptr : input_->streams[videoIndex_]->codecpar;
  }
  AVRational videoTimeBase() const override {
    return videoIndex_ < 0 ? AVRational{1, 1000000} : input_->streams[videoIndex_]->time_base;
  }
  const AVCodecParameters* audioParameters() const override {
    return audioIndex_ < 0 ? nullptr : input_->streams[audioIndex_]->codecpar;
  }

  AVRational audioTimeBase() const override {
    return audioIndex_ < 0 ? AVRational{1, 1000000} : input_->streams[audioIndex_]->time_base;
  }

  int read(AVPacket& packet) override {
    for (;;) {
      const int result = av_read_frame(input_.get(), &packet);
      if (result < 0) return result;
      if (packet.stream_index == videoIndex_) {
        packet.stream_index = kVideo;
        return 0;
      }
      if (packet.stream_index == audioIndex_) {
        packet.stream_index = kAudio;
        return 0;
      }
      av_packet_unref(&packet);
    }
  }

  std::int64_t startMs() const override {
    return input_->start_time == AV_NOPTS_VALUE ? 0 : input_->start_time / 1000;
  }

  bool seek(std::int64_t positionMs) override {
    if (videoIndex_ < 0 || !(input_->pb && (input_->pb->seekable & AVIO_SEEKABLE_NORMAL))) return false;
    // An MPEG program stream has no index: libavformat finds a packet near the time by
    // bisecting the file, any packet, not the key picture before it. A second earlier lands
    // before the key picture of the interval (the recorder writes one every half second); the
    // session looks further back when it did not.
    const std::string_view format = input_->iformat->name;
    const bool byEstimate = format == "mpeg" || format == "mpegts";
    const std::int64_t position = std::max<std::int64_t>(0, positionMs - (byEstimate ? kEstimateMarginMs : 0));
    // There, the start is a place in the file, not a time to look for.
    if (byEstimate && position == 0) return avformat_seek_file(input_.get(), -1, 0, 0, 0, AVSEEK_FLAG_BYTE) >= 0;
    const AVRational timeBase = input_->streams[videoIndex_]->time_base;
    const std::int64_t target = av_rescale_q(startMs() + position, {1, 1000}, timeBase);
    // The key picture at or before the target: decoding starts from a whole picture.
    return avformat_seek_file(input_.get(), videoIndex_, INT64_MIN, target, target, 0) >= 0;
  }

 private:
  ff::FormatContextPtr input_;
  int videoIndex_ = -1;
  int audioIndex_ = -1;
};

}  // namespace

std::unique_ptr<StreamSource> formatSource(ff::FormatContextPtr input) {
  return std::make_unique<FormatSource>(std::move(input));
}

}  // namespace gw
