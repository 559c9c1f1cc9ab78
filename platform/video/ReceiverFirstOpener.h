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
                            const AVIOInterruptCB& interrupt, OpenFailure& failure) override {
    return StreamOpener::ffmpeg()->open(url, access, interrupt, failure);
  }

  std::unique_ptr<StreamSource> openSource(const std::string& url, const StreamAccess& access,
                                           const AVIOInterruptCB& interrupt, OpenFailure& failure) final {
    failure = OpenFailure::Other;
    if (receives(url)) {
      Received received = receive(url, access, interrupt);
      failure = received.failure;
      if (received.source) return std::move(received.source);
      // A camera that refused, failed or did not answer in time is not asked twice; only a
      // stream the receiver cannot play here goes to libavformat.
      if (!received.unsupported || interrupt.callback(interrupt.opaque)) return nullptr;
    }
    return StreamOpener::ffmpeg()->openSource(url, access, interrupt, failure);
  }

 protected:
  struct Received {
    std::unique_ptr<StreamSource> source;  // null when it did not open
    bool unsupported = false;              // libavformat may play it instead
    OpenFailure failure = OpenFailure::Other;  // why it did not open, as the user may act on it
  };

  // Whether `url` goes to the receiver first.
  virtual bool receives(const std::string& url) const = 0;
  // The receiver's own attempt, which logs its failure itself.
  virtual Received receive(const std::string& url, const StreamAccess& access,
                           const AVIOInterruptCB& interrupt) = 0;
};

}  // namespace gw
