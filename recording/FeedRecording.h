#pragma once
// A recording written by the program itself: the packets the slot's movie receives, copied
// into a Matroska file (FeedWriter) on a thread of its own. It reports its end like the
// transcoder's process does, so the slot's Recorder treats both alike.
//
// Main thread: made, asked about and told to end there; it keeps itself alive until its end
// has been reported.
#include "recording/FeedWriter.h"
#include "recording/RecordingTask.h"

#include <QObject>

#include <memory>

namespace gw {

class FeedRecording : public QObject, public RecordingTask {
  Q_OBJECT
 public:
  // Starts writing `feed`'s packets into `path` (a file the caller created).
  static std::shared_ptr<FeedRecording> start(std::shared_ptr<FeedSubscription> feed, const QString& path);
  ~FeedRecording() override;

  void requestTerminate() override;
  bool terminateRequested() const override { return terminateRequested_; }
  bool isRunning() const override { return running_; }
  bool failedToStart() const override { return false; }
  QString lastOutputLine() const override { return why_; }
  QString programName() const override { return QStringLiteral("Matroska writer"); }
  bool waitForEnd(int ms) override;
  QMetaObject::Connection whenEnded(QObject* context, std::function<void(int, const QStringList&)> f) override;

 signals:
  // As ChildProcess::ended: 0 after an end asked for, 1 when it ended by itself.
  void ended(int status, const QStringList& lastWords);

 private:
  FeedRecording() = default;
  void reportEnd(const QString& why);

  std::unique_ptr<FeedWriter> writer_;
  std::atomic<bool> terminateRequested_{false};
  bool running_ = true;  // main thread
  QString why_;          // main thread
  std::shared_ptr<FeedRecording> self_;  // until ended() has been emitted
};

}  // namespace gw
