#include "media/source/StreamSource.h"

namespace gw {
namespace {

class FormatSource final : public StreamSource {
 public:
  explicit FormatSource(ff::FormatContextPtr input) : input_(std::move(input)) {
    videoIndex_ = av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audioIndex_ = videoIndex_ < 0 ? -1
                                  : av_find_best_stream(input_.get(), AVMEDIA_TYPE_AUDIO, -1,
                                                        videoIndex_, nullptr, 0);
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
