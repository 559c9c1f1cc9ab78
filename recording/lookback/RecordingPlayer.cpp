#include "recording/lookback/RecordingPlayer.h"

#include <QDateTime>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "media/Movie.h"
#include "media/present/MovieView.h"
#include "platform/DisplayText.h"

namespace gw {
namespace {

// The next file is opened (and holds its first picture) this long before the current one ends.
constexpr qint64 kPrepareBeforeEndMs = 3000;
// A file that ends this much short of its length is damaged or cut off.
constexpr qint64 kShortByMs = 2000;
// Where the next file of a roll-over takes over: at the moment the one before ended, less this
// much, so that the picture taken just after the last one shown comes next even when the two
// files' times differ by a few milliseconds (each file's start is known from its last write).
constexpr qint64 kJunctionSlackMs = 20;
// A file still being written is looked at again this often when it runs out.
constexpr int kGrowingRetryMs = 1000;

// The place in `then` where it goes on from `now`.
qint64 junction(const Recording& now, const Recording& then) {
  return std::clamp<qint64>(now.endMs() - then.startMs - kJunctionSlackMs, 0, std::max<qint64>(then.durationMs - 1, 0));
}

QString clock(qint64 ms) {
  return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC).addMSecs(std::max<qint64>(ms, 0)).toString("HH:mm:ss");
}

}  // namespace

const std::vector<double>& RecordingPlayer::speeds() {
  static const std::vector<double> all{0.25, 0.5, 1, 2, 4, 8, 16};
  return all;
}

RecordingPlayer::RecordingPlayer(MovieView* view, QObject* parent) : QObject(parent), view_(view) {}

RecordingPlayer::~RecordingPlayer() {
  if (view_) view_->setMovie(nullptr);
}

void RecordingPlayer::setRecordings(const std::vector<Recording>& recordings) {
  const QString playingPath = current() ? current()->path : QString();
  const QString nextPath =
      nextIndex_ >= 0 && nextIndex_ < int(recordings_.size()) ? recordings_[std::size_t(nextIndex_)].path : QString();
  recordings_.clear();
  for (const Recording& r : recordings)
    if (r.playable() && r.durationMs > 0) recordings_.push_back(r);
  std::sort(recordings_.begin(), recordings_.end(),
            [](const Recording& a, const Recording& b) { return a.startMs < b.startMs; });
  // The file that plays keeps playing when it is still listed (it grew, another appeared).
  index_ = nextIndex_ = -1;
  for (std::size_t i = 0; i < recordings_.size(); ++i) {
    if (recordings_[i].path == playingPath) index_ = int(i);
    if (recordings_[i].path == nextPath) nextIndex_ = int(i);
  }
  if (index_ < 0 && movie_) {
    if (view_) view_->setMovie(nullptr);
    movie_.reset();
    playing_ = false;
  }
  // The file made ready to follow stays ready while it still follows (the list grew around it).
  if (nextIndex_ < 0 || nextIndex_ != nextAfter(index_)) {
    next_.reset();
    nextIndex_ = -1;
  }
  emit stateChanged();
}

const Recording* RecordingPlayer::current() const {
  return index_ >= 0 && index_ < int(recordings_.size()) ? &recordings_[std::size_t(index_)] : nullptr;
}

qint64 RecordingPlayer::position() const {
  const Recording* r = current();
  if (!r || !movie_ || movie_->position() < 0) return -1;
  return r->startMs + movie_->position();
}

int RecordingPlayer::indexAt(qint64 wallMs) const {
  for (std::size_t i = 0; i < recordings_.size(); ++i)
    if (recordings_[i].startMs <= wallMs && wallMs < recordings_[i].endMs()) return int(i);
  return -1;
}

int RecordingPlayer::nextAfter(int index) const {
  return index >= 0 && index + 1 < int(recordings_.size()) ? index + 1 : -1;
}

void RecordingPlayer::playAt(qint64 wallMs, bool play) {
  if (recordings_.empty()) return;
  int index = indexAt(wallMs);
  qint64 offset = 0;
  if (index >= 0) {
    offset = wallMs - recordings_[std::size_t(index)].startMs;
  } else {
    // Between recordings: the next one from its start; after the last, its last picture.
    const auto later = std::find_if(recordings_.begin(), recordings_.end(),
                                    [wallMs](const Recording& r) { return r.startMs > wallMs; });
    if (later != recordings_.end()) {
      index = int(later - recordings_.begin());
    } else {
      index = int(recordings_.size()) - 1;
      offset = recordings_.back().durationMs;
      play = false;
    }
  }
  playing_ = play;
  show(index, offset);
  emit stateChanged();
}

std::shared_ptr<Movie> RecordingPlayer::open(const Recording& recording, qint64 offsetMs, bool held) {
  MovieOptions options;
  options.fileControls = true;
  std::shared_ptr<Movie> movie = Movie::movieWithURL(QUrl::fromLocalFile(recording.path), options);
  if (!movie) return nullptr;
  if (offsetMs > 0) movie->seek(offsetMs);
  movie->setHeld(held);
  movie->setSpeed(speed_);
  movie->setVolume(volume_);
  movie->setMuted(muted_);
  return movie;
}

void RecordingPlayer::show(int index, qint64 offsetMs) {
  if (index == index_ && movie_) {
    movie_->seek(offsetMs);
    movie_->setHeld(!playing_);
    return;
  }
  next_.reset();
  nextIndex_ = -1;
  index_ = index;
  follow(open(recordings_[std::size_t(index)], offsetMs, !playing_));
}

void RecordingPlayer::follow(std::shared_ptr<Movie> movie) {
  movie_ = std::move(movie);
  lastPosition_ = -1;
  if (view_) view_->setMovie(movie_);
  if (!movie_) return;
  Movie* shown = movie_.get();
  connect(shown, &Movie::frameAvailable, this, [this, shown] {
    if (shown == movie_.get()) onFrame();
  });
  connect(shown, &Movie::reachedEnd, this, [this, shown](bool damaged) {
    if (shown == movie_.get()) onEnded(damaged);
  });
  movie_->setHeld(!playing_);
}

void RecordingPlayer::onFrame() {
  const qint64 at = position();
  if (at != lastPosition_) {
    lastPosition_ = at;
    emit positionChanged(at);
  }
  const Recording* r = current();
  if (playing_ && !next_ && r && !r->growing && movie_->position() >= r->durationMs - kPrepareBeforeEndMs)
    prepareNext();
}

void RecordingPlayer::prepareNext() {
  const int next = nextAfter(index_);
  if (next < 0) return;
  const Recording& now = recordings_[std::size_t(index_)];
  const Recording& then = recordings_[std::size_t(next)];
  // A roll-over's files overlap: the next one goes on from the moment this one ends.
  nextOffsetMs_ = junction(now, then);
  next_ = open(then, nextOffsetMs_, true);
  nextIndex_ = next;
}

void RecordingPlayer::onEnded(bool damaged) {
  const Recording& r = recordings_[std::size_t(index_)];
  const qint64 last = movie_->position();
  if (r.growing) {
    // Being written: more of it comes.
    if (playing_)
      QTimer::singleShot(kGrowingRetryMs, this, [this, movie = std::weak_ptr<Movie>(movie_), last] {
        if (auto m = movie.lock(); m && m == movie_ && playing_) m->seek(last + 1);
      });
    return;
  }
  if ((damaged || (last >= 0 && r.durationMs - last > kShortByMs)) && !told_.contains(r.path)) {
    told_.insert(r.path);
    const QString name = displayText(r.fileName);
    emit problem(last < 0 ? tr("%1 cannot be played: it is damaged.").arg(name)
                          : tr("%1 ends at %2 of its %3: the rest of it is damaged or missing. It plays to its last "
                               "good picture.")
                                .arg(name, clock(last), clock(r.durationMs)));
  }
  if (!playing_) return;
  const int next = nextAfter(index_);
  if (next < 0) {
    playing_ = false;
    emit stateChanged();
    emit finished();
    return;
  }
  if (!next_ || nextIndex_ != next) {
    nextIndex_ = next;
    const Recording& then = recordings_[std::size_t(next)];
    nextOffsetMs_ = junction(r, then);
    next_ = open(then, nextOffsetMs_, false);
  }
  index_ = nextIndex_;
  nextIndex_ = -1;
  follow(std::move(next_));
  emit stateChanged();
}

void RecordingPlayer::setPlaying(bool playing) {
  if (!movie_) return;
  playing_ = playing;
  movie_->setHeld(!playing_);
  emit stateChanged();
}

void RecordingPlayer::step(int direction) {
  if (!movie_) return;
  playing_ = false;
  const Recording* r = current();
  if (direction < 0 && r && movie_->position() <= 0 && index_ > 0) {
    // Back from a file's first picture: the last picture of the one before.
    show(index_ - 1, recordings_[std::size_t(index_ - 1)].durationMs);
  } else {
    movie_->step(direction);
  }
  emit stateChanged();
}

void RecordingPlayer::skip(qint64 ms) {
  const qint64 at = position();
  if (at >= 0) playAt(at + ms, playing_);
}

void RecordingPlayer::toStart() {
  if (!recordings_.empty()) playAt(recordings_.front().startMs, playing_);
}

void RecordingPlayer::toEnd() {
  if (recordings_.empty()) return;
  playing_ = false;
  show(int(recordings_.size()) - 1, recordings_.back().durationMs);
  emit stateChanged();
}

void RecordingPlayer::faster() {
  const auto& all = speeds();
  const auto it = std::upper_bound(all.begin(), all.end(), speed_);
  if (it == all.end()) return;
  speed_ = *it;
  for (const auto& m : {movie_, next_})
    if (m) m->setSpeed(speed_);
  emit stateChanged();
}

void RecordingPlayer::slower() {
  const auto& all = speeds();
  const auto it = std::lower_bound(all.begin(), all.end(), speed_);
  if (it == all.begin()) return;
  speed_ = *(it - 1);
  for (const auto& m : {movie_, next_})
    if (m) m->setSpeed(speed_);
  emit stateChanged();
}

void RecordingPlayer::setVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  for (const auto& m : {movie_, next_})
    if (m) m->setVolume(volume_);
}

void RecordingPlayer::setMuted(bool muted) {
  muted_ = muted;
  for (const auto& m : {movie_, next_})
    if (m) m->setMuted(muted_);
}

}  // namespace gw
