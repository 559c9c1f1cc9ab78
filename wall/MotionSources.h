#pragma once
// The motion alarms of the wall's slots that take their motion from elsewhere than the
// camera's motion stream: the camera's ONVIF events (a pull-point subscription, onvif/) and
// motion found in the slot's picture (the tile's movie looks for it on its worker, media/).
// Each slot on one of them has its MotionAlarm (recording/): armed while its source works, one
// log line and one alarm recording per alarm period, the source named at the end of each line.
//
// What it tells the slot's tile and, through recordingStateShown, the control panel: which
// source the alarm uses, or why it has none ("no motion source": no picture while the tile is
// not connected, a camera without ONVIF events or that refuses the password). Chosen
// automatically, a camera without ONVIF events falls back to motion in the picture.
//
// Main thread only. Owned by WallRecording, which starts and stops the slots' alarms.
#include "recording/MotionAlarm.h"
#include "settings/WallSlots.h"
#include "wall/CameraDescriptor.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <memory>

namespace gw {

class Movie;
class Scheduler;
namespace onvif {
class EventSubscription;
}

class MotionSources : public QObject {
  Q_OBJECT
 public:
  MotionSources(SlotTiles tiles, IMotionAlarmTarget& target);
  ~MotionSources() override;

  void setScheduler(Scheduler* scheduler) { scheduler_ = scheduler; }

  // Starts slot n's alarm on ONVIF events or motion in the picture; `automatic`: the camera's
  // settings left the choice open, so a camera without events falls back to the picture.
  void start(int n, MotionSource source, bool automatic);
  // Stops it (whatever it was on); nothing when it was not on.
  void stop(int n);
  // The slot's tile plays another movie, or stopped playing: motion in the picture follows it.
  void tileMovieChanged(int n);
  // The camera's stored settings were written: a picture watch takes its new sensitivity and
  // mask.
  void cameraSettingsWritten(int n);

  bool isOn(int n) const;
  // The source the slot's alarm is on (meaningful while isOn), and why it has no motion source
  // (empty when it has one).
  MotionSource source(int n) const;
  QString noSourceReason(int n) const;
  // For tests: the slot's alarm, its subscription (ONVIF), its watched movie (picture).
  MotionAlarm* alarm(int n) const;
  onvif::EventSubscription* subscription(int n) const;

 signals:
  // What slot n's alarm uses, or that it has no source, changed.
  void sourceShown(int n);

 private:
  struct Slot;
  Slot* slot(int n) const;
  void startOnvif(int n);
  void startPicture(int n);
  void watchMovie(int n);
  void unwatchMovie(Slot& s);
  void setNoSource(int n, const QString& reason);

  const SlotTiles tiles_;
  IMotionAlarmTarget& target_;
  Scheduler* scheduler_ = nullptr;
  std::array<std::unique_ptr<Slot>, kWallSlots> slots_;
};

}  // namespace gw
