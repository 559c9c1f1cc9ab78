#pragma once
// The recordings in a recording folder, per camera: every file whose name follows the
// recorder's pattern ("Door-3.mpg", "Door-4.mkv"), with when it starts, how long it plays, its
// picture's size, its codecs, whether it was an alarm recording, and whether it can be played.
//
// The folder is read, and each new file's facts, on a worker thread of the catalog's own (a
// slow or disconnected drive never holds up the window); what was read is kept in the facts
// cache beside the settings, so a folder read before lists at once. The folder is watched: a
// file that appears, goes or is renamed shows so; a file still being written is listed with its
// current end and grows.
//
// The catalog lives on the main thread; it tells what changed by signals.
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "recording/lookback/RecordingName.h"

namespace gw {

struct Recording {
  QString path;
  QString fileName;
  RecordingName name;
  qint64 size = 0;
  qint64 modifiedMs = 0;  // the last write (ms since the epoch): the end of a file being written
  qint64 startMs = -1;    // when its first picture was recorded; -1 until its facts are read
  qint64 durationMs = -1;  // until its last picture ends (ms from its start)
  int width = 0;
  int height = 0;
  QString videoCodec;
  QString audioCodec;
  bool alarm = false;
  bool read = false;     // its facts are known
  bool damaged = false;  // read, and it is no movie or has no picture
  bool growing = false;  // still being written

  qint64 endMs() const { return startMs < 0 ? -1 : startMs + std::max<qint64>(durationMs, 0); }
  bool playable() const { return read && !damaged && startMs >= 0; }
};

class RecordingCatalog : public QObject {
  Q_OBJECT

 public:
  enum class FolderState {
    None,        // no folder set
    Reading,     // the first reading of the folder has not finished
    Ready,
    Missing,     // the folder is not there (a drive that is not connected)
    Unreadable,  // it is there, but cannot be listed
  };

  struct Options {
    QString factsCachePath;   // empty: factsCachePath() beside the settings
    QString alarmMarksPath;   // empty: alarmMarksPath() beside the settings
    std::function<qint64()> wallClockMs;  // empty: the system's
    // A file written to within this time counts as still being written.
    qint64 growingMs = 10000;
    // While a file grows, the folder is looked at this often.
    int growingPollMs = 2000;
    // Files read at once (each on a thread of its own) the first time a folder is listed.
    int readers = 0;  // 0: by the machine's cores, 1 to 4
  };

  explicit RecordingCatalog(QObject* parent = nullptr);
  RecordingCatalog(Options options, QObject* parent = nullptr);
  ~RecordingCatalog() override;  // ends the worker (within one file's reading)

  // Lists `folder` (again, when it is the same) and watches it.
  void setFolder(const QString& folder);
  QString folder() const { return folder_; }
  FolderState folderState() const { return state_; }
  // In the user's words, for a folder that is missing or cannot be read; empty otherwise.
  QString folderProblem() const;

  // Every recording of the folder, by camera and then by start (number before it is read).
  const std::vector<Recording>& recordings() const { return recordings_; }
  // The cameras that have recordings, by name.
  QStringList cameras() const;
  std::vector<Recording> recordingsOf(const QString& camera) const;
  // Files whose facts are still being read.
  int pending() const { return pending_; }
  // The facts of a listed file read again at once (after it played badly, say).
  void reread(const QString& path);

 signals:
  void changed();  // recordings(), pending() or folderState() changed

 private:
  class Reader;
  void requestScan();
  void onScanned(QString folder, std::vector<Recording> list, int pending, FolderState state, QString problem);

  Options options_;
  QString folder_;
  FolderState state_ = FolderState::None;
  QString problem_;
  std::vector<Recording> recordings_;
  int pending_ = 0;
  QFileSystemWatcher watcher_;
  QTimer rescan_;    // gathers a burst of changes into one reading
  QTimer growing_;   // looks again while a file grows
  std::unique_ptr<Reader> reader_;
};

}  // namespace gw
