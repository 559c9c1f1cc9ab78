/*
 * Finds resources through an environment override or relative to the executable, checking again on
 * each call.
 */
#include "platform/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace gw {

static QString programFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  // Before (or without) an application object: the running executable's folder.
  return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString resourceFolder() {
  const QString fromEnv = qEnvironmentVariable("GRIDWATCH_RESOURCES");
  // The override is returned without looking at the disk.
  if (!fromEnv.isEmpty()) return QDir::cleanPath(fromEnv);
  const QString bin = programFolder();
  const QString beside = QDir::cleanPath(bin + QStringLiteral("/resources"));
  if (QFileInfo(beside).isDir()) return beside;
  // For a program in /opt/x/bin this gives /opt/x/share/gridwatch, since cleanPath folds the ".."
  // away.
  return QDir::cleanPath(bin + QStringLiteral("/../share/gridwatch"));
}

QString resourcePath(const QString& name) { return resourceFolder() + QLatin1Char('/') + name; }

}  // namespace gw
