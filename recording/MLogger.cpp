/*
 * Writes one stamped entry per call to a text log. Looking up the path also makes the folder; an
 * existing file is extended and a missing one is written whole. An error on either route goes to
 * one handler, which logs it each time but notifies once per process.
 */
#include "recording/MLogger.h"

#include "platform/DiagnosticLog.h"
#include "platform/NotificationCenter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>

namespace gw {

QString MLogger::getPath(const QString& fileName) {
  const QString folder =
      QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("Kelvo Gridwatch Logs"));
  // The result of mkdir is not checked: a folder that could not be made shows up as a failed open
  // in writeLogFile.
  if (!QFileInfo::exists(folder)) QDir().mkdir(folder);
  return QDir(folder).filePath(fileName);
}

void MLogger::writeLogFile(const QString& message) {
  const QString path = getPath(QStringLiteral("MotionDetectionLog.txt"));
  // 12-hour clock with the locale's AM/PM marker.
  const QString stamp = QLocale::system().toString(QDateTime::currentDateTime(), QStringLiteral("dd-MM-yyyy hh:mm:ss AP"));
  const QByteArray bytes = (QLatin1Char('\n') + stamp + QLatin1Char(':') + message).toUtf8();
  QFile existing(path);
  if (existing.exists() && existing.open(QIODevice::WriteOnly | QIODevice::Append)) {
    // The write only fills QFile's buffer: a full disk shows when it is flushed.
    if (existing.write(bytes) != bytes.size() || !existing.flush()) failed(path, existing.errorString());
    return;
  }
  QSaveFile fresh(path);  // the whole file in one step
  if (!fresh.open(QIODevice::WriteOnly) || fresh.write(bytes) != bytes.size() || !fresh.commit())
    failed(path, fresh.errorString());
}

void MLogger::failed(const QString& path, const QString& why) {
  logLine(QStringLiteral(" %1:%2").arg(QStringLiteral("WriteFailed"), why));
  static bool told = false;  // main thread
  if (told) return;
  // Set before posting, so an observer whose own log entry fails too cannot post again from inside
  // the call.
  told = true;
  NotificationCenter::defaultCenter().post(MotionLogNotWrittenNotification, nullptr,
                                           QStringLiteral("%1: %2").arg(path, why));
}

}  // namespace gw
