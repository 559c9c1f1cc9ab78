#include "platform/video/GstRtspSource.h"
#include "platform/video/StreamOpener.h"

namespace gw {
namespace {

class LowLatencyOpener final : public StreamOpener {
 public:
  ff::FormatContextPtr open(const std::string& url, const StreamAccess& access,
                            const AVIOInterruptCB& interrupt, bool& refused) override {
    return StreamOpener::ffmpeg()->open(url, access, interrupt, refused);
  }

  std::unique_ptr<StreamSource> openSource(const std::string& url, const StreamAccess& access,
                                           const AVIOInterruptCB& interrupt,
                                           bool& refused) override {
    refused = false;
    if (url.rfind("rtsp://", 0) == 0) {
      RtspReceiverOpen received = openRtspReceiver(url, access, interrupt);
      refused = received.refused;
      if (received.source) return std::move(received.source);
      // A camera that refused, failed or did not answer in time is not asked twice; only a
      // stream the receiver cannot play here goes to libavformat.
      if (!received.unsupported || interrupt.callback(interrupt.opaque)) return nullptr;
    }
    return StreamOpener::ffmpeg()->openSource(url, access, interrupt, refused);
  }
};

}  // namespace

std::shared_ptr<StreamOpener> StreamOpener::lowLatency() {
  static const auto opener = std::make_shared<LowLatencyOpener>();
  return opener;
}

}  // namespace gw
