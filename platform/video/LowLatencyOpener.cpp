#include "platform/video/GstRtspSource.h"
#include "platform/video/StreamOpener.h"

namespace gw {
namespace {

class LowLatencyOpener final : public StreamOpener {
 public:
  ff::FormatContextPtr open(const std::string& url, const StreamAccess& access,
                            const AVIOInterruptCB& interrupt, OpenFailure& failure) override {
    return StreamOpener::ffmpeg()->open(url, access, interrupt, failure);
  }

  std::unique_ptr<StreamSource> openSource(const std::string& url, const StreamAccess& access,
                                           const AVIOInterruptCB& interrupt,
                                           OpenFailure& failure) override {
    failure = OpenFailure::Other;
    if (url.rfind("rtsp://", 0) == 0) {
      RtspReceiverOpen received = openRtspReceiver(url, access, interrupt);
      if (received.refused) failure = OpenFailure::Refused;
      if (received.source) return std::move(received.source);
      // A camera that refused, failed or did not answer in time is not asked twice; only a
      // stream the receiver cannot play here goes to libavformat.
      if (!received.unsupported || interrupt.callback(interrupt.opaque)) return nullptr;
    }
    return StreamOpener::ffmpeg()->openSource(url, access, interrupt, failure);
  }
};

}  // namespace

std::shared_ptr<StreamOpener> StreamOpener::lowLatency() {
  static const auto opener = std::make_shared<LowLatencyOpener>();
  return opener;
}

}  // namespace gw
