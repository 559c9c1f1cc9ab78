#pragma once
// Which recordings were alarm recordings. A file's name does not say (alarm and manual
// recordings share the numbering), so the recorder notes every file it starts for an alarm in
// a list beside the settings ("alarm-recordings.txt"), one percent-encoded path a line, and
// the recordings window reads it back. Appended to, never rewritten: several running programs
// may add to it at once.
#include <QByteArray>
#include <QSet>
#include <QString>

namespace gw {

class AlarmMarks {
 public:
  AlarmMarks() = delete;

  // `listPath` is normally alarmMarksPath() (recording/SettingsFolderFiles.h).
  // Main thread (the recorder). A failure only costs the mark: it is logged, nothing else.
  static void mark(const QString& recordingPath, const QString& listPath);

  // Any thread. The paths in the list; at most its last kMaxBytes are read, and lines that
  // are no absolute path are dropped.
  static QSet<QString> read(const QString& listPath);
  static QSet<QString> parse(QByteArrayView bytes);

  static constexpr qint64 kMaxBytes = qint64(8) << 20;
};

}  // namespace gw
