#include "platform/video/GstRtspSource.h"
#include "platform/video/ReceiverFirstOpener.h"

namespace gw {
namespace {

class LowLatencyOpener final : public ReceiverFirstOpener {
 protected:
  bool receives(const std::string& url) const override { return url.rfind("rtsp://", 0) == 0; }

  Received receive(const std::string& url, const StreamAccess& access, const AVIOInterruptCB& interrupt) override {
    RtspReceiverOpen opened = openRtspReceiver(url, access, interrupt);
    return {std::move(opened.source), opened.unsupported,
            opened.refused ? OpenFailure::Refused : OpenFailure::Other};
  }
};

}  // namespace

std::shared_ptr<StreamOpener> StreamOpener::lowLatency() {
  static const auto opener = std::make_shared<LowLatencyOpener>();
  return opener;
}

}  // namespace gw
