#pragma once
// The motion log as a test reads it back.
#include "recording/MLogger.h"

#include <QFile>
#include <QString>

namespace gw::test {

inline QString motionLog() {
  QFile f(MLogger::getPath("MotionDetectionLog.txt"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace gw::test
