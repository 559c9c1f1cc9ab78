#include "media/Movie.h"

#include <QMetaObject>
#include <algorithm>
#include <mutex>

#include "platform/HandOff.h"
#include "media/MovieWorker.h"
#include "media/PacketFeed.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace gw {
namespace {

constexpr std::size_t kMaxFfmpegAllocation = std::size_t(64) << 20;

bool isNetworkScheme(const QString& scheme) {
  return scheme == u"rtsp" || scheme == u"rtsps" || scheme == u"http" || scheme == u"https";
}

// What the worker opens: local files through libavformat's file protocol, network addresses
// without user information. Credentials written into the address go beside it (decoded), so
// they are handled as the slot's own: only for the camera that asks, never in a log.
std::string workerAddress(const QUrl& url, StreamAccess& access) {
  if (url.isLocalFile()) return "file:" + url.toLocalFile().toStdString();
  if (url.userInfo().isEmpty()) return url.toString(QUrl::FullyEncoded).toStdString();
  if (!access.hasCredentials()) {
    access.userName = url.userName(QUrl::FullyDecoded).toStdString();
    access.password = url.password(QUrl::FullyDecoded).toStdString();
  }
  return url.adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded).toStdString();
}

void initialiseFfmpegOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    avformat_network_init();
    // FFmpeg's own warnings (missed RTP packets, damaged pictures) are part of live streaming;
    // only errors go to standard error. Our diagnostic lines say what the movie does about them.
    av_log_set_level(AV_LOG_ERROR);
    // No single allocation above this, whatever a camera announces: a DESCRIBE answer that
    // claims a body of 2 GB, a picture fragment that never ends. The allocation fails, the
    // open or the read with it, and the movie connects again as after any other failure. The
    // largest picture buffers of an 8K camera stay well below it.
    av_max_alloc(kMaxFfmpegAllocation);
  });
}

}  // namespace

bool Movie::canInitWithURL(const QUrl& url) {
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == u"file") return !url.toLocalFile().isEmpty() && !url.path().endsWith(u'/');
  if (!isNetworkScheme(scheme)) return false;
  const QString host = url.host();
  return !host.isEmpty() && !host.contains(u' ');
}

std::shared_ptr<Movie> Movie::movieWithURL(const QUrl& url) {
  return movieWithURL(url, MovieOptions{});
}

std::shared_ptr<Movie> Movie::movieWithURL(const QUrl& url, MovieOptions options) {
  if (!canInitWithURL(url)) return nullptr;
  initialiseFfmpegOnce();
  return std::shared_ptr<Movie>(new Movie(url, std::move(options)));
}

Movie::Movie(const QUrl& url, MovieOptions options) : url_(url) {
  if (!options.feed) options.feed = std::make_shared<PacketFeed>(options.clock);
  feed_ = options.feed;
  MovieWorker::Callbacks callbacks;
  // Both run on the worker thread. The worker is joined in ~Movie before QObject's destructor
  // removes whatever it posted, so `this` is valid whenever they run.
  callbacks.framePublished = [this] {
    if (wakePending_.exchange(true)) return;  // one wake-up pending is enough
    invokeHandedOver(this, [this] {
      wakePending_ = false;
      emit frameAvailable();
    });
  };
  callbacks.stateChanged = [this](MovieState state, std::uint64_t epoch) {
    invokeHandedOver(this, [this, state, epoch] { onWorkerState(state, epoch); });
  };
  callbacks.openErrorChanged = [this](const OpenError& error, std::uint64_t epoch) {
    invokeHandedOver(this, [this, error, epoch] {
      if (epoch != epoch_) return;
      const bool shownChanged = error.sentence() != openError_.sentence();
      openError_ = error;
      if (shownChanged) emit stateChanged(state_);  // the view shows the sentence with the state
    });
  };
  callbacks.fileEnded = [this](bool damaged, std::uint64_t epoch) {
    invokeHandedOver(this, [this, damaged, epoch] {
      if (epoch == epoch_) emit reachedEnd(damaged);
    });
  };
  callbacks.motionFound = [this] {
    invokeHandedOver(this, [this] {
      if (watchingMotion_) emit motionFound();
    });
  };
  callbacks.attemptFailed = [this](const std::string& why, std::uint64_t epoch) {
    invokeHandedOver(this, [this, why, epoch] {
      if (epoch == epoch_ && state_ != State::Stopped) emit attemptFailed(QString::fromStdString(why));
    });
  };
  std::string address = workerAddress(url, options.access);
  worker_ = std::make_unique<MovieWorker>(std::move(address), std::move(options), slot_,
                                          std::move(callbacks));
  worker_->setSound(muted_, volume_);
}

Movie::~Movie() { worker_.reset(); }

void Movie::onWorkerState(MovieState state, std::uint64_t epoch) {
  if (epoch != epoch_ || state_ == State::Stopped) return;  // a report from before pause()
  if (state == State::Playing) {
    hadVideo_ = true;
    openError_ = {};
  }
  setState(state);
}

void Movie::setState(State state) {
  if (state == state_) return;
  state_ = state;
  emit stateChanged(state);
}

void Movie::play() {
  if (state_ != State::Stopped) return;
  slot_.clear();  // nothing from before the pause
  worker_->setRunning(true, ++epoch_);
  setState(hadVideo_ ? State::Reconnecting : State::Connecting);
}

void Movie::pause() {
  if (state_ == State::Stopped) return;
  worker_->setRunning(false, ++epoch_);
  slot_.clear();
  setState(State::Stopped);
}

void Movie::setMuted(bool muted) {
  muted_ = muted;
  worker_->setSound(muted_, volume_);
}

void Movie::setVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  worker_->setSound(muted_, volume_);
}

void Movie::setTargetSize(QSize size) { worker_->setTargetSize(size); }
void Movie::setVisiblePart(QRectF part) { worker_->setVisiblePart(part); }

void Movie::watchForMotion(std::optional<PictureMotionSettings> settings) {
  watchingMotion_ = settings.has_value();
  worker_->watchForMotion(std::move(settings));
}

const QImage& Movie::currentFrame() {
  if (state_ != State::Stopped) slot_.takeNewest();
  return slot_.front();
}

MovieStats Movie::stats() const { return worker_->stats(); }
QSize Movie::pictureSize() const { return worker_->pictureSize(); }
std::optional<bool> Movie::hasSound() const { return worker_->hasSound(); }
bool Movie::soundOnly() const { return worker_->soundOnly(); }

void Movie::seek(std::int64_t positionMs) {
  worker_->changeFileCommand([positionMs](FileCommand& c) {
    c.seekMs = std::max<std::int64_t>(0, positionMs);
    c.step = 0;  // a step asked before the seek is of the old place
  });
}

void Movie::setHeld(bool held) {
  held_ = held;
  worker_->changeFileCommand([held](FileCommand& c) { c.held = held; });
}

void Movie::step(int direction) {
  if (direction == 0) return;
  held_ = true;
  worker_->changeFileCommand([direction](FileCommand& c) {
    c.held = true;
    c.step = direction > 0 ? 1 : -1;
  });
}

void Movie::setSpeed(double speed) {
  speed_ = std::clamp(speed, 0.25, 16.0);
  worker_->changeFileCommand([speed = speed_](FileCommand& c) { c.speed = speed; });
}

}  // namespace gw
