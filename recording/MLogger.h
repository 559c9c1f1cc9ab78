#pragma once
// The motion log: "MotionDetectionLog.txt" in the folder "Kelvo Gridwatch Logs" of the user's
// documents folder. Each entry is a newline, the local time ("dd-MM-yyyy hh:mm:ss AM"), a
// colon and the message; no newline follows it.
#include <QString>

namespace gw {

class MLogger {
 public:
  MLogger() = delete;
  // documents folder / "Kelvo Gridwatch Logs" / fileName; the folder is made when missing.
  static QString getPath(const QString& fileName);
  // Appends one entry; a failure is logged and the entry dropped.
  static void writeLogFile(const QString& message);
};

}  // namespace gw
