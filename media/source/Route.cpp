// Which way a movie's packets come: the one decision, made here for every movie of the program.
//
// rtsp:// cameras go to LIVE555 first: its RTP sources complete a picture with its last packet,
// one frame interval before libavformat would, and its RTSP client reads answers into a fixed
// buffer. What LIVE555 cannot depacketize here (a picture codec without a sink of ours) goes to
// libavformat, as do files and every other scheme. A camera that refused, failed or did not
// answer in time is not asked a second time through libavformat: the attempt ends and the
// movie's usual pause follows.
#include <QString>
#include <QUrl>

#include "media/source/StreamOpener.h"
#include "media/source/live/LiveSource.h"

namespace gw {
namespace {

bool takesLive555(const std::string& url) {
  return QUrl(QString::fromStdString(url)).scheme().compare(u"rtsp", Qt::CaseInsensitive) == 0;
}

OpenFailure failureOf(const live::LiveOpen& opened) {
  return opened.refused      ? OpenFailure::Refused
         : opened.unanswered ? OpenFailure::NoAnswer
         : opened.notFound   ? OpenFailure::NotFound
         : opened.descriptionTooLong ? OpenFailure::DescriptionTooLong
                             : OpenFailure::Other;
}

class RouteOpener final : public StreamOpener {
 public:
  ff::FormatContextPtr open(const std::string& url, const StreamAccess& access,
                            const AVIOInterruptCB& interrupt, OpenFailure& failure) override {
    return StreamOpener::ffmpeg()->open(url, access, interrupt, failure);
  }

  std::unique_ptr<StreamSource> openSource(const std::string& url, const StreamAccess& access,
                                           const AVIOInterruptCB& interrupt, OpenFailure& failure) override {
    failure = OpenFailure::Other;
    if (takesLive555(url)) {
      live::LiveOpen opened = live::openLiveSource(url, access, interrupt);
      failure = failureOf(opened);
      if (opened.source) return std::move(opened.source);
      if (!opened.unsupported || interrupt.callback(interrupt.opaque)) return nullptr;
    }
    return StreamOpener::ffmpeg()->openSource(url, access, interrupt, failure);
  }
};

}  // namespace

std::shared_ptr<StreamOpener> StreamOpener::route() {
  static const auto opener = std::make_shared<RouteOpener>();
  return opener;
}

}  // namespace gw
