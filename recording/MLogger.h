#pragma once
// The motion log: "MotionDetectionLog.txt" in the folder "Kelvo Gridwatch Logs" of the user's
// documents folder. Each entry is a newline, the local time ("dd-MM-yyyy hh:mm:ss AM"), a
// colon and the message; no newline follows it.
#include <QString>

namespace gw {

// Posted once per process, the first time an entry cannot be written (a read-only or full
// documents folder): userInfo is the log's path and why, for the user to mend.
inline const QString MotionLogNotWrittenNotification = QStringLiteral("MotionLogNotWritten");

class MLogger {
 public:
  MLogger() = delete;
  // documents folder / "Kelvo Gridwatch Logs" / fileName; the folder is made when missing.
  static QString getPath(const QString& fileName);
  // Appends one entry; a failure is logged, told once (MotionLogNotWrittenNotification), and
  // the entry dropped.
  static void writeLogFile(const QString& message);

 private:
  static void failed(const QString& path, const QString& why);
};

}  // namespace gw
