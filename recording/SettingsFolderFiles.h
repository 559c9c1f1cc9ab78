#pragma once
// Files Gridwatch keeps beside its settings file (never in the recording folder, which may be
// read-only, a camera's share, or watched by a backup).
#include <QDir>
#include <QFileInfo>
#include <QString>

#include "settings/Common.h"

namespace gw {

inline QString settingsFolderFile(const QString& name) {
  return QFileInfo(Common::preferencesFilePath()).dir().filePath(name);
}

// Which recordings were alarm recordings (AlarmMarks).
inline QString alarmMarksPath() { return settingsFolderFile(QStringLiteral("alarm-recordings.txt")); }
// What was read off each recording before (FactsCache).
inline QString factsCachePath() { return settingsFolderFile(QStringLiteral("recording-facts.txt")); }

}  // namespace gw
