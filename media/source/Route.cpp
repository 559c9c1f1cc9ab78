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

#include "media/source/PortProbe.h"
#include "media/source/StreamOpener.h"
#include "media/source/live/LiveSource.h"

namespace gw {
namespace {

bool takesLive555(const std::string& url) {
  return QUrl(QString::fromStdString(url)).scheme().compare(u"rtsp", Qt::CaseInsensitive) == 0;
}

// A camera's port answers within this or counts as not back yet (the next look is a probe
// interval later); on loopback and a local network a connect takes milliseconds.
constexpr std::chrono::milliseconds kProbeWithin{1000};

class RouteOpener final : public StreamOpener {
 public:
  Opened open(const std::string& url, const StreamAccess& access, const AVIOInterruptCB& interrupt) override {
    if (takesLive555(url)) {
      Opened live = live::openLiveSource(url, access, interrupt);
      if (live.source || live.error.kind() != OpenError::Kind::Unsupported || interrupt.callback(interrupt.opaque))
        return live;
    }
    return StreamOpener::ffmpeg()->open(url, access, interrupt);
  }

  // Cameras, not files: every RTSP address has a host and a port to look at.
  bool probesPort(const std::string& url) const override {
    const QString scheme = QUrl(QString::fromStdString(url)).scheme();
    return scheme.compare(u"rtsp", Qt::CaseInsensitive) == 0 || scheme.compare(u"rtsps", Qt::CaseInsensitive) == 0;
  }
  bool portAnswers(const std::string& url, const std::function<bool()>& stop) override {
    return gw::portAnswers(url, kProbeWithin, stop);
  }
};

}  // namespace

std::shared_ptr<StreamOpener> StreamOpener::route() {
  static const auto opener = std::make_shared<RouteOpener>();
  return opener;
}

}  // namespace gw
