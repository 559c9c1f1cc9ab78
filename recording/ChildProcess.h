#pragma once
// A child process that reports its own end: ended() is emitted exactly once, on the thread the
// object lives in (the main thread), however the process ends — by itself, by a crash, by an
// end asked for, or by a start that failed. Whoever started it connects to that signal; no one
// else hears of it.
//
// Its end can be asked for from any thread (its process id is guarded); the callers today are
// the recorders, their size watch and the snapshot window, all on the main thread.
#include "recording/RecordingTask.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace gw {

class ChildProcess : public QProcess, public RecordingTask {
  Q_OBJECT
 public:
  explicit ChildProcess(QObject* parent = nullptr);

  // Starts `program` with `arguments` (never through a shell), writes `input` to its standard
  // input and closes it; returns at once. The object keeps itself alive until it has emitted
  // ended(), so its owner may let go of it while it runs (after asking it to end) and is never
  // made to wait for it.
  static std::shared_ptr<ChildProcess> launch(const QString& program, const QStringList& arguments,
                                              const QByteArray& input = {});
  // The same, its standard input read from `inputFd` (taken: closed here once the child has
  // it), and `companion` kept alive until it has ended (what writes into that input).
  static std::shared_ptr<ChildProcess> launchReading(const QString& program, const QStringList& arguments,
                                                     int inputFd, std::shared_ptr<void> companion);

  // Asks the process to end (SIGTERM, once). Any thread; does nothing once it has ended.
  void requestTerminate() override;
  // Called (once, on the thread that asks) when its end is asked for: what feeds its input
  // ends it, so a process blocked reading that input sees its end.
  void setOnTerminate(std::function<void()> f) { onTerminate_ = std::move(f); }
  bool terminateRequested() const override { return terminateRequested_; }
  bool isRunning() const override { return state() != QProcess::NotRunning; }
  bool failedToStart() const override { return error() == QProcess::FailedToStart; }
  QString programName() const override;
  bool waitForEnd(int ms) override { return state() == QProcess::NotRunning || waitForFinished(ms); }
  QMetaObject::Connection whenEnded(QObject* context,
                                    std::function<void(int, const QStringList&)> f) override;

  // Keeps the end of what the process wrote (its last few kilobytes); its own output comes
  // here as it arrives.
  void keepOutputTail(const QByteArray& chunk);  // main thread
  // The last lines of the process's own output, every URL in them without credentials.
  QStringList outputTailLines() const;           // main thread
  // The last line the process wrote that says something (ffmpeg's progress and closing lines
  // do not), credentials taken out and cut to a readable length.
  QString lastOutputLine() const override;       // main thread
  // The same, picked from lines that ended() handed over.
  static QString lastOutputLine(const QStringList& lastWords);

 signals:
  // The process has ended. `status`: its exit code; -1 for a start that failed; 128 + SIGTERM
  // for a crash; 0 for an end asked for by requestTerminate (ffmpeg ends with 255 after
  // SIGTERM although its file is complete). `lastWords`: outputTailLines() at its end. The
  // output of a process that failed has already been logged (its last five lines).
  void ended(int status, const QStringList& lastWords);

 private:
  void reportEnd();
  int reportedStatus() const;
  void markStarted(qint64 pid);
  void markEnded();

  std::mutex pidMutex_;
  qint64 pid_ = 0;                         // guarded by pidMutex_
  std::atomic<bool> terminateRequested_{false};
  // Main thread.
  QByteArray outputTail_;
  bool endReported_ = false;
  std::shared_ptr<ChildProcess> self_;     // from launch() until ended() has been emitted
  std::shared_ptr<void> companion_;
  std::function<void()> onTerminate_;      // set before any end request        // ... and what feeds its input, as long
};

}  // namespace gw
