#include "recording/MLogger.h"

#include "platform/DiagnosticLog.h"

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
    if (existing.write(bytes) != bytes.size())
      logLine(QStringLiteral(" %1:%2").arg(QStringLiteral("WriteFailed"), existing.errorString()));
    return;
  }
  QSaveFile fresh(path);  // the whole file in one step
  if (!fresh.open(QIODevice::WriteOnly) || fresh.write(bytes) != bytes.size() || !fresh.commit())
    logLine(QStringLiteral(" %1:%2").arg(QStringLiteral("WriteFailed"), fresh.errorString()));
}

}  // namespace gw
