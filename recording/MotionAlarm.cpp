/*
 * Turns a report of motion into a log entry, a recording request and a timed pause. motion() does
 * nothing until the alarm is armed; it then disarms itself and schedules rearm(), which opens the
 * gate again.
 */
#include "recording/MotionAlarm.h"

#include "platform/DiagnosticLog.h"
#include "platform/Scheduler.h"
#include "recording/MLogger.h"
#include "settings/Common.h"

#include <QPointer>

#include <algorithm>

namespace gw {

// A null scheduler falls back to the main loop's. The alarm starts disarmed.
MotionAlarm::MotionAlarm(MotionSource source, Scheduler* scheduler)
    : source_(source), scheduler_(scheduler ? scheduler : &Scheduler::mainLoop()) {}

QString MotionAlarm::sourceName(MotionSource source) {
  switch (source) {
    case MotionSource::Stream: return QStringLiteral("Camera's motion stream");
    case MotionSource::Onvif: return QStringLiteral("ONVIF events");
    case MotionSource::Picture: return QStringLiteral("Motion in the picture");
  }
  return {};
}

QString MotionAlarm::withSource(const QString& message, MotionSource source) {
  // Onvif, for example, turns "x" into "x, source: ONVIF events".
  if (source == MotionSource::Stream) return message;
  return message + QStringLiteral(", source: ") + sourceName(source);
}

void MotionAlarm::log(const QString& message) const { MLogger::writeLogFile(withSource(message, source_)); }

void MotionAlarm::rearm() {
  logLine(QStringLiteral("Is Record set to true"));
  armed_ = true;
}

bool MotionAlarm::motion() {
  if (!armed_) return false;
  logLine(QStringLiteral("Motion detected"));
  const QString message = QStringLiteral("Motion Detected at camera position:%1").arg(index_);
  logLine(withSource(message, source_));
  // Passed bare, since log() appends the source itself.
  log(message);
  // Cleared before the controller is called, so motion reported from within that call is ignored.
  armed_ = false;
  if (controller_) controller_->startAlarmRecording(index_);
  // At least a second: an alarm time of 0 must not let a storm of motion through.
  const auto rearmAfter = std::chrono::seconds(std::max(1, Common::getAlarmRecordTime()));
  // Becomes null if the alarm is destroyed before the pause ends.
  QPointer<MotionAlarm> self(this);
  scheduler_->after(std::chrono::duration_cast<std::chrono::milliseconds>(rearmAfter), this, [self] {
    if (self) self->rearm();
  });
  return true;
}

}  // namespace gw
