#include "platform/video/GstRtspSource.h"
#include "platform/video/StreamOpener.h"

namespace gw {
namespace {

class LowLatencyOpener final : public StreamOpener {
 public:
  explicit LowLatencyOpener(const std::string& rtspTransport)
      : transport_(rtspTransport), ffmpeg_(StreamOpener::ffmpeg(rtspTransport)) {}

  ff::FormatContextPtr open(const std::string& url, const AVIOInterruptCB& interrupt) override {
    return ffmpeg_->open(url, interrupt);
  }

  std::unique_ptr<StreamSource> openSource(const std::string& url,
                                           const AVIOInterruptCB& interrupt) override {
    if (url.rfind("rtsp://", 0) == 0) {
      RtspReceiverOpen received = openRtspReceiver(url, transport_, interrupt);
      if (received.source) return std::move(received.source);
      // A camera that refused, failed or did not answer in time is not asked twice; only a
      // stream the receiver cannot play here goes to libavformat.
      if (!received.unsupported || interrupt.callback(interrupt.opaque)) return nullptr;
    }
    return ffmpeg_->openSource(url, interrupt);
  }

 private:
  const std::string transport_;
  const std::shared_ptr<StreamOpener> ffmpeg_;
};

}  // namespace

std::shared_ptr<StreamOpener> StreamOpener::lowLatency(const std::string& rtspTransport) {
  static const auto tcp = std::make_shared<LowLatencyOpener>("tcp");
  if (rtspTransport == "tcp") return tcp;
  return std::make_shared<LowLatencyOpener>(rtspTransport);
}

}  // namespace gw
