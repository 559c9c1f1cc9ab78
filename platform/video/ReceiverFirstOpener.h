#pragma once
// A StreamOpener that receives some cameras through its own RTP receiver and everything else,
// and any stream that receiver cannot play here, through libavformat (StreamOpener::ffmpeg()).
// Called on the movie's worker thread, as every StreamOpener.
#include <memory>
#include <string>

#include "platform/video/StreamOpener.h"
#include "platform/video/StreamSource.h"

namespace gw {

class ReceiverFirstOpener : public StreamOpener {
 public:
  ff::FormatContextPtr open(const std::string& url, const StreamAccess& access,
                            const AVIOInterruptCB& interrupt, bool& refused) override {
    return StreamOpener::ffmpeg()->open(url, access, interrupt, refused);
  }

  std::unique_ptr<StreamSource> openSource(const std::string& url, const StreamAccess& access,
                                           const AVIOInterruptCB& interrupt, bool& refused) final {
    refused = false;
    if (receives(url)) {
      Received received = receive(url, access, interrupt);
      refused = received.refused;
      if (received.source) return std::move(received.source);
      // A camera that refused, failed or did not answer in time is not asked twice; only a
      // stream the receiver cannot play here goes to libavformat.
      if (!received.unsupported || interrupt.callback(interrupt.opaque)) return nullptr;
    }
    return StreamOpener::ffmpeg()->openSource(url, access, interrupt, refused);
  }

 protected:
  struct Received {
    std::unique_ptr<StreamSource> source;  // null when it did not open
    bool unsupported = false;              // libavformat may play it instead
    bool refused = false;                  // the camera turned the credentials down
  };

  // Whether `url` goes to the receiver first.
  virtual bool receives(const std::string& url) const = 0;
  // The receiver's own attempt, which logs its failure itself.
  virtual Received receive(const std::string& url, const StreamAccess& access,
                           const AVIOInterruptCB& interrupt) = 0;
};

}  // namespace gw
