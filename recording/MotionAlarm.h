#pragma once
// A slot's alarm, whatever tells it of motion: the camera's motion event stream, the camera's
// ONVIF events, or motion found in the picture. While armed, motion is written to the motion
// log, starts an alarm recording of the slot (the wall records for the alarm time plus 20 s)
// and disarms the alarm for the alarm time; while disarmed, motion is neither logged nor acted
// on, so a source that reports motion without pause costs one log line per alarm period.
//
// The log lines of the camera's motion stream read as they always have; the other sources add
// ", source: " and their name at the end, so a reader of the log can tell who raised an alarm.
//
// Main thread only.
#include <QObject>
#include <QString>

namespace gw {

class Scheduler;

enum class MotionSource { Stream, Onvif, Picture };

// What the alarm asks of the wall.
class IMotionAlarmTarget {
 public:
  virtual ~IMotionAlarmTarget() = default;
  virtual void startAlarmRecording(int slot) = 0;
  // The slot's source of motion was lost (a stream that ended, a subscription the camera
  // dropped); it reconnects by itself. Told once per loss.
  virtual void alarmStreamLost(int /*slot*/) {}
  // The camera answered its motion stream's request with another status than 200: it serves
  // no motion stream (or not to these credentials). The stream is not asked again.
  virtual void alarmStreamRefused(int /*slot*/, int /*status*/) {}
  // Why the slot's motion stream's events do not come, in a sentence for the user
  // (motionTrouble… in MotionDetectionClient.h); empty once a status-200 stream is up. Told at
  // each attempt that ends so.
  virtual void alarmTroubleChanged(int /*slot*/, const QString& /*sentence*/) {}
};

class MotionAlarm : public QObject {
  Q_OBJECT
 public:
  MotionAlarm(MotionSource source, Scheduler* scheduler);

  MotionSource source() const { return source_; }
  int index() const { return index_; }
  void setIndex(int v) { index_ = v; }
  IMotionAlarmTarget* controller() const { return controller_; }
  void setController(IMotionAlarmTarget* c) { controller_ = c; }

  bool isArmed() const { return armed_; }
  void setArmed(bool v) { armed_ = v; }
  // The alarm time is over: armed again.
  void rearm();

  // The source saw motion. Armed: logged, recorded, disarmed for the alarm time (true).
  bool motion();

  // Writes one line to the motion log, with the source at its end unless it is the stream.
  void log(const QString& message) const;
  static QString withSource(const QString& message, MotionSource source);
  // The name the settings panel and the log give the source.
  static QString sourceName(MotionSource source);

 private:
  const MotionSource source_;
  Scheduler* scheduler_;
  int index_ = 0;
  IMotionAlarmTarget* controller_ = nullptr;
  bool armed_ = false;
};

}  // namespace gw
