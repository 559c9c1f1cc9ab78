#pragma once
// What writes one recording file, as the slot's Recorder sees it: the transcoder process
// (ChildProcess) or the program's own Matroska writer (FeedRecording). Either reports its end
// once, on the main thread, and can be asked to end from any thread.
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace gw {

class RecordingTask {
 public:
  virtual ~RecordingTask() = default;

  // Asks it to end and finish its file (once). Any thread.
  virtual void requestTerminate() = 0;
  virtual bool terminateRequested() const = 0;
  virtual bool isRunning() const = 0;
  virtual bool failedToStart() const = 0;
  // Its own last words that say something (no credentials, cut to a readable length).
  virtual QString lastOutputLine() const = 0;
  // What it is, for a message ("ffmpeg", or the program's own writer).
  virtual QString programName() const = 0;
  // Waits at most `ms` for its end (the program ends: nothing else waits on it).
  virtual bool waitForEnd(int ms) = 0;
  // `f(status, lastWords)` once when it has ended, on the main thread, while `context` lives.
  virtual QMetaObject::Connection whenEnded(QObject* context,
                                            std::function<void(int status, const QStringList& lastWords)> f) = 0;
};

}  // namespace gw
