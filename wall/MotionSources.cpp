/*
 * Runs a motion alarm for each started wall slot, fed either by ONVIF events or by the movie
 * playing in the slot's tile. start() makes a fresh Slot and takes one of two paths: startOnvif()
 * waits for the password, subscribes and lets the subscription's signals arm the alarm, while
 * startPicture() leaves that to watchMovie(), which follows the tile's movie. An automatic ONVIF
 * slot may change over to the picture path. A stopped Slot stays in slots_ with its alarm, so the
 * password callback and the fallback timer check that the slot is on and still has the alarm they
 * began with.
 */
#include "wall/MotionSources.h"

#include "media/Movie.h"
#include "onvif/EventSubscription.h"
#include "platform/DiagnosticLog.h"
#include "platform/Scheduler.h"
#include "settings/Common.h"
#include "settings/MotionSettings.h"
#include "settings/WallSlots.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QTimer>

namespace gw {

namespace {

static_assert(MotionMask::kColumns == PictureMotionSettings::kColumns && MotionMask::kRows == PictureMotionSettings::kRows,
              "the stored mask's cells are the detector's blocks");

PictureMotionSettings pictureSettingsForCamIndex(int n) {
  PictureMotionSettings settings;
  switch (motionSensitivityForCamIndex(n)) {
    case MotionSensitivity::Low: settings.sensitivity = PictureMotionSettings::Sensitivity::Low; break;
    case MotionSensitivity::Medium: settings.sensitivity = PictureMotionSettings::Sensitivity::Medium; break;
    case MotionSensitivity::High: settings.sensitivity = PictureMotionSettings::Sensitivity::High; break;
  }
  const MotionMask mask = motionMaskForCamIndex(n);
  for (int r = 0; r < MotionMask::kRows; ++r) settings.mask[std::size_t(r)] = mask.row(r);
  return settings;
}

}  // namespace

struct MotionSources::Slot {
  // The source in use, which startPicture() changes when an ONVIF request falls back.
  MotionSource source = MotionSource::Picture;
  bool automatic = false;
  bool on = false;
  bool started = false;  // the source worked: its start was logged
  QString noSource;
  std::unique_ptr<MotionAlarm> alarm;
  std::unique_ptr<onvif::EventSubscription> events;
  QPointer<Movie> movie;  // the movie looked at (picture)
  QMetaObject::Connection found;
};

MotionSources::MotionSources(SlotTiles tiles, IMotionAlarmTarget& target) : tiles_(std::move(tiles)), target_(target) {}

// What stop() left to be deleted later goes with this object, its parent: no event loop may
// run after the wall.
MotionSources::~MotionSources() {
  for (int n = 1; n <= kWallSlots; ++n) stop(n);
}

// Null for a number outside 1 to kWallSlots and for a slot never started; a stopped slot is still
// returned, so callers test its on flag where that matters.
MotionSources::Slot* MotionSources::slot(int n) const { return n >= 1 && n <= kWallSlots ? slots_[size_t(n - 1)].get() : nullptr; }

bool MotionSources::isOn(int n) const { return slot(n) && slot(n)->on; }
MotionSource MotionSources::source(int n) const { return slot(n) ? slot(n)->source : MotionSource::Picture; }
QString MotionSources::noSourceReason(int n) const { return isOn(n) ? slot(n)->noSource : QString(); }
MotionAlarm* MotionSources::alarm(int n) const { return slot(n) ? slot(n)->alarm.get() : nullptr; }
onvif::EventSubscription* MotionSources::subscription(int n) const { return slot(n) ? slot(n)->events.get() : nullptr; }

void MotionSources::start(int n, MotionSource source, bool automatic) {
  // A rejected call leaves a running alarm untouched, since this check comes before stop().
  if (n < 1 || n > kWallSlots || source == MotionSource::Stream) return;
  stop(n);
  auto& s = slots_[size_t(n - 1)];
  s = std::make_unique<Slot>();
  s->source = source;
  s->automatic = automatic;
  s->on = true;
  s->alarm = std::make_unique<MotionAlarm>(source, scheduler_);
  s->alarm->setIndex(n);
  s->alarm->setController(&target_);
  if (source == MotionSource::Onvif)
    startOnvif(n);
  else
    startPicture(n);
}

void MotionSources::stop(int n) {
  Slot* s = slot(n);
  if (!s || !s->on) return;
  // With this cleared, a second stop() returns early and a password answer still to come is
  // dropped.
  s->on = false;
  unwatchMovie(*s);
  if (s->events) s->events->stop();  // unsubscribes
  if (s->started) s->alarm->log(QStringLiteral("Motion Detection has stopped for camera position:%1").arg(n));
  s->started = false;
  // Not deleted at once: this may run inside one of its own signals. The alarm stays, with its
  // re-arm, until the slot is started again.
  if (s->events) {
    s->events->setParent(this);
    s->events.release()->deleteLater();
  }
}

void MotionSources::setNoSource(int n, const QString& reason) {
  Slot* s = slot(n);
  // An empty reason means the alarm has a source; the same text again neither logs nor emits.
  if (!s || s->noSource == reason) return;
  s->noSource = reason;
  if (!reason.isEmpty()) logf("motion alarm of camera position:%d has no motion source: %s", n, qUtf8Printable(reason));
  emit sourceShown(n);
}

// The camera's event service, asked with the slot's credentials once the keyring has answered.
void MotionSources::startOnvif(int n) {
  Slot* s = slot(n);
  const QUrl service(Common::getOnvifURLForCamIndex(n).trimmed());
  // Text such as "camera/onvif" parses as a valid relative URL without a host, so validity alone
  // is not enough.
  if (!service.isValid() || service.host().isEmpty()) {
    if (s->automatic) return startPicture(n);
    setNoSource(n, tr("The camera has no ONVIF address."));
    return;
  }
  Common::whenPasswordKnown(n, s->alarm.get(), [this, n, service, raw = s->alarm.get()] {
    // Looked up again, because start() may have replaced the Slot that the outer pointer refers to
    // by the time the password is known.
    Slot* s = slot(n);
    if (!s || !s->on || s->alarm.get() != raw) return;  // switched off or restarted meanwhile
    s->events = std::make_unique<onvif::EventSubscription>(
        service.adjusted(QUrl::RemoveUserInfo),
        onvif::Credentials{Common::getUserNameForCamIndex(n), Common::getPasswordForCamIndex(n)}, scheduler_);
    onvif::EventSubscription* events = s->events.get();
    connect(events, &onvif::EventSubscription::subscribed, this, [this, n] {
      Slot* s = slot(n);
      s->alarm->setArmed(true);
      // The signal can come again after a loss; started stays true across the gap, so the start is
      // logged once until stop().
      if (!s->started) s->alarm->log(QStringLiteral("Motion Detection has been started for camera position:%1").arg(n));
      s->started = true;
      setNoSource(n, QString());
    });
    connect(events, &onvif::EventSubscription::motion, this, [this, n] { slot(n)->alarm->motion(); });
    connect(events, &onvif::EventSubscription::lost, this, [this, n](const QString& why) {
      Slot* s = slot(n);
      s->alarm->setArmed(false);
      logf("ONVIF events of camera position:%d lost (%s); subscribing again.", n, qUtf8Printable(why));
      s->alarm->log(QStringLiteral("Motion detection subscription lost for camera position:%1; subscribing again").arg(n));
      target_.alarmStreamLost(n);
    });
    connect(events, &onvif::EventSubscription::failed, this, [this, n](const QString& why) {
      logf("ONVIF events of camera position:%d: no subscription (%s).", n, qUtf8Printable(why));
      slot(n)->alarm->log(QStringLiteral("Connection failed for the camera position:%1").arg(n));
    });
    const auto without = [this, n](const QString& why) {
      Slot* s = slot(n);
      s->alarm->log(QStringLiteral("Motion detection failed for camera position:%1. Error: %2 ").arg(n).arg(why));
      if (s->automatic) {
        logf("camera position:%d: %s Motion is looked for in the picture.", n, qUtf8Printable(why));
        s->events->setParent(this);
        s->events.release()->deleteLater();  // inside its own signal: gone once it has returned
        QPointer<MotionSources> self(this);
        // start() replaces the whole Slot, so it waits for the event loop instead of running
        // inside the subscription's signal. If the slot is stopped or restarted before then, the
        // check fails and the change to the picture is dropped.
        QTimer::singleShot(0, this, [self, n, raw = s->alarm.get()] {
          if (self && self->isOn(n) && self->alarm(n) == raw) self->start(n, MotionSource::Picture, true);
        });
        return;
      }
      setNoSource(n, why);
    };
    connect(events, &onvif::EventSubscription::noEventService, this, without);
    // Unlike a missing event service, a refusal does not send an automatic slot to the picture;
    // the reason is shown and the slot stays on.
    connect(events, &onvif::EventSubscription::refused, this, [this, n](const QString& why) {
      Slot* s = slot(n);
      s->alarm->log(QStringLiteral("Motion detection failed for camera position:%1. Error: %2 ").arg(n).arg(why));
      setNoSource(n, tr("ONVIF events: %1").arg(why));
    });
    // Called after the connections are made, so that no signal sent during the start is missed.
    events->start();
  });
}

void MotionSources::startPicture(int n) {
  Slot* s = slot(n);
  s->source = MotionSource::Picture;
  // A MotionAlarm gets its source at construction, so a fallback from ONVIF needs a new one. The
  // alarm made by start() is destroyed here.
  s->alarm = std::make_unique<MotionAlarm>(MotionSource::Picture, scheduler_);
  s->alarm->setIndex(n);
  s->alarm->setController(&target_);
  watchMovie(n);
}

void MotionSources::unwatchMovie(Slot& s) {
  // Disconnecting an empty connection does nothing, and the QPointer is null once the movie is
  // gone, so this also works for a slot that watches no movie.
  QObject::disconnect(s.found);
  if (s.movie) s.movie->watchForMotion(std::nullopt);
  s.movie.clear();
}

// The picture is the tile's: motion is looked for while the tile plays its camera.
void MotionSources::watchMovie(int n) {
  Slot* s = slot(n);
  if (!s || !s->on || s->source != MotionSource::Picture) return;
  CameraDescriptor* d = tiles_(n);
  Movie* movie = d && d->camera() && d->camera()->isConnectedCam() ? d->movie().get() : nullptr;
  // The same movie keeps its watch undisturbed. A null movie must go on even when none was watched
  // before, as on a first start with a disconnected tile, so that the alarm is disarmed and the
  // reason is set.
  if (movie == s->movie.data() && movie) return;
  unwatchMovie(*s);
  if (!movie) {
    s->alarm->setArmed(false);
    setNoSource(n, tr("The camera is not connected: motion in the picture is looked for while its tile plays."));
    return;
  }
  s->movie = movie;
  movie->watchForMotion(pictureSettingsForCamIndex(n));
  // The alarm is the receiver, so Qt drops this connection when the alarm is destroyed.
  s->found = connect(movie, &Movie::motionFound, s->alarm.get(), &MotionAlarm::motion);
  s->alarm->setArmed(true);
  if (!s->started) s->alarm->log(QStringLiteral("Motion Detection has been started for camera position:%1").arg(n));
  s->started = true;
  setNoSource(n, QString());
}

void MotionSources::tileMovieChanged(int n) { watchMovie(n); }

void MotionSources::cameraSettingsWritten(int n) {
  Slot* s = slot(n);
  // Needed just for a watch already running; otherwise watchMovie() reads the stored settings when
  // it begins one.
  if (s && s->on && s->movie) s->movie->watchForMotion(pictureSettingsForCamIndex(n));
}

}  // namespace gw
