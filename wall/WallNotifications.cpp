/*
 * Turns alarm, failure and stream reports into desktop notifications, checking mayTell() just
 * before each is sent. Alarms and failures go out at once, while a lost stream waits out a timer.
 * Pending timers are not cancelled; a changed count in loss_ makes them do nothing.
 */
#include "wall/WallNotifications.h"

#include "media/Movie.h"
#include "settings/WallSession.h"
#include "settings/WallSlots.h"
#include "wall/QTPlayerViewSubclass.h"

namespace gw {

WallNotifications::WallNotifications(SlotTiles tiles, NotificationSink& sink, std::function<bool()> wallIsActive)
    : tiles_(std::move(tiles)), sink_(sink), wallIsActive_(std::move(wallIsActive)) {}

bool WallNotifications::mayTell() const { return WallSession::desktopNotifications() && !wallIsActive_(); }

QString WallNotifications::cameraLabel(int n) const {
  const CameraDescriptor* d = tiles_(n);
  return tr("camera %1 (%2)").arg(n).arg(d ? d->cameraName() : QString());
}

void WallNotifications::motionAlarm(int n) {
  if (!mayTell()) return;
  sink_.notify(tr("Motion on %1").arg(cameraLabel(n)), tr("An alarm recording has started."));
}

void WallNotifications::recordingFailed(int n, const QString& why) {
  if (!mayTell()) return;
  sink_.notify(tr("Recording failed: %1").arg(cameraLabel(n)), why);
}

void WallNotifications::follow(int n) {
  unfollow(n);
  CameraDescriptor* d = tiles_(n);
  if (!d || !d->movie()) return;
  Movie* movie = d->movie().get();
  auto report = [this, n, movie] { streamLost(n, movie->state() == MovieState::Reconnecting); };
  followed_[size_t(n - 1)] = connect(movie, &Movie::stateChanged, this, report);
  // The movie may be reconnecting already, and stateChanged tells only of later changes.
  report();
}

void WallNotifications::unfollow(int n) {
  if (n < 1 || n > kWallSlots) return;
  disconnect(followed_[size_t(n - 1)]);
  ++loss_[size_t(n - 1)];
  losing_[size_t(n - 1)] = false;
}

void WallNotifications::streamLost(int n, bool lost) {
  if (n < 1 || n > kWallSlots) return;
  const size_t i = size_t(n - 1);
  if (!lost) {
    if (losing_[i]) ++loss_[i];  // back before the minute was up: nothing to tell
    losing_[i] = false;
    return;
  }
  if (losing_[i]) return;  // the minute of this loss runs already
  losing_[i] = true;
  // Lost at 0 s takes 1, back at 40 s makes it 2, lost again at 50 s takes 3: the timer at 60 s
  // finds 3 instead of 1 and stays silent, the one at 110 s tells.
  const unsigned thisLoss = ++loss_[i];
  scheduler_->after(std::chrono::duration_cast<std::chrono::milliseconds>(kLostAfter), this, [this, n, i, thisLoss] {
    // If the wall is active at this moment, this loss goes untold for good, as losing_ stays set
    // and starts no second timer.
    if (loss_[i] != thisLoss || !mayTell()) return;
    sink_.notify(tr("No picture from %1").arg(cameraLabel(n)),
                 tr("The camera has been lost for more than a minute; Gridwatch keeps trying to reconnect."));
  });
}

}  // namespace gw
