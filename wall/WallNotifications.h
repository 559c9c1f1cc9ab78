#pragma once
// What the wall tells the desktop while the user looks elsewhere: a motion alarm that starts a
// recording, a recording that fails, a camera whose pictures have been gone for more than a
// minute. Each goes out as a desktop notification, only while the wall is not the active window
// (on the wall the tile and its messages say it) and while the View menu's Desktop
// Notifications is on; a lost camera is told once per loss.
//
// It owns which slots' movies it follows and the timing of each loss; the notifications go to
// the sink it is handed (the desktop's service; none without a session bus). Main thread only.
// Owned by the wall controller (CamsViewController), which hands it what WallRecording and
// TileConnections report.
#include "platform/DesktopNotifications.h"
#include "platform/Scheduler.h"
#include "settings/WallSlots.h"
#include "wall/CameraDescriptor.h"

#include <QObject>

#include <array>
#include <chrono>
#include <functional>

namespace gw {

class WallNotifications : public QObject {
  Q_OBJECT
 public:
  WallNotifications(SlotTiles tiles, NotificationSink& sink, std::function<bool()> wallIsActive);

  // The minute is measured with this (the main loop unless a test gives another).
  void setScheduler(Scheduler* scheduler) { scheduler_ = scheduler; }

  void motionAlarm(int n);
  void recordingFailed(int n, const QString& why);
  // Slot n's tile plays a new movie (follow its connection) or none (stop following).
  void follow(int n);
  void unfollow(int n);
  // What a followed movie reports: slot n's stream is lost (true) or not (false).
  void streamLost(int n, bool lost);

  // How long a camera's pictures are gone before the desktop hears of it.
  static constexpr std::chrono::seconds kLostAfter{60};

 private:
  bool mayTell() const;
  QString cameraLabel(int n) const;

  const SlotTiles tiles_;
  NotificationSink& sink_;
  const std::function<bool()> wallIsActive_;
  Scheduler* scheduler_ = &Scheduler::mainLoop();
  std::array<QMetaObject::Connection, kWallSlots> followed_{};
  std::array<unsigned, kWallSlots> loss_{};       // counts losses; a timer for an older one does nothing
  std::array<bool, kWallSlots> losing_{};         // the slot's stream is lost and its minute runs
};

}  // namespace gw
