#pragma once
// Ends a recording when its output file reaches the maximum size: watches the one file and,
// at or above the limit, stops watching and asks the recorder to terminate (once). Starting
// the next file is the slot's Recorder's reaction to the process's end.
#include "recording/RecordingTask.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QFileSystemWatcher;

namespace gw {

class RecordingFileObserver : public QObject {
  Q_OBJECT
 public:
  RecordingFileObserver(std::shared_ptr<RecordingTask> task, int32_t maxFileSize, const QString& path);
  ~RecordingFileObserver() override;  // a discarded observer stops first

  const std::shared_ptr<RecordingTask>& recordingTask() const { return recordingTask_; }
  int32_t maxFileSize() const { return maxFileSize_; }
  const QString& observedFilePath() const { return observedFilePath_; }
  QFileSystemWatcher* kqueue() const { return kqueue_.get(); }

  // The size check, run for every write to the file while observing.
  void pathWatcher();
  // The file's size as the file system reports it; 0 when it cannot be examined.
  static int32_t getFileSize(const QString& path);
  void stopObserving();
  bool isObserving() const;
  // At the limit, call `f` instead of ending the recorder (whoever handles it ends it when
  // the next file has taken over). Called once, on the thread of the check.
  void setLimitReached(std::function<void()> f) { limitReached_ = std::move(f); }

 private:
  std::shared_ptr<RecordingTask> recordingTask_;
  int32_t maxFileSize_;
  QString observedFilePath_;
  std::unique_ptr<QFileSystemWatcher> kqueue_;
  std::function<void()> limitReached_;
};

}  // namespace gw
