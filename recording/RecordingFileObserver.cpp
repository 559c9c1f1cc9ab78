/*
 * Watches one recording file and, at the first change that finds it at or over the size limit,
 * stops watching and then calls limitReached_, or asks the task to terminate when no callback is
 * set.
 */
#include "recording/RecordingFileObserver.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include <limits>

namespace gw {

RecordingFileObserver::RecordingFileObserver(std::shared_ptr<RecordingTask> task, int32_t maxFileSize,
                                             const QString& path)
    : recordingTask_(std::move(task)),
      maxFileSize_(maxFileSize),
      observedFilePath_(path),
      kqueue_(std::make_unique<QFileSystemWatcher>()) {
  kqueue_->addPath(observedFilePath_);
  // inotify reports every write to the file (IN_MODIFY), so the check runs right after it.
  connect(kqueue_.get(), &QFileSystemWatcher::fileChanged, this, &RecordingFileObserver::pathWatcher);
}

RecordingFileObserver::~RecordingFileObserver() { stopObserving(); }

bool RecordingFileObserver::isObserving() const {
  // Also false when addPath could not watch the file, or once the watcher has dropped it because
  // it was deleted.
  return kqueue_->files() == QStringList{observedFilePath_};
}

void RecordingFileObserver::pathWatcher() {
  const QStringList watched = kqueue_->files();
  if (watched.size() != 1 || watched.first() != observedFilePath_) return;
  if (getFileSize(watched.first()) < maxFileSize_) return;
  // Comes before the action, so that writes made while the recorder is still ending cannot report
  // the limit again.
  stopObserving();
  if (limitReached_)
    limitReached_();
  else
    recordingTask_->requestTerminate();
}

int32_t RecordingFileObserver::getFileSize(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return 0;
  const qint64 size = info.size();
  // Capped because a plain cast would turn 3 GiB (3221225472) into a negative number, which stays
  // below the limit.
  return size > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(size);
}

void RecordingFileObserver::stopObserving() {
  if (!kqueue_->files().isEmpty()) kqueue_->removePaths(kqueue_->files());
  disconnect(kqueue_.get(), nullptr, this, nullptr);
}

}  // namespace gw
