#pragma once
// The external transcoder: the `ffmpeg` program of the resource folder, run as a child process
// with an argument list (never through a shell). Every child's end is posted as
// TaskDidTerminateNotification on the main thread: object = the QProcess, userInfo = its exit
// status (a crash or a failed start reads as a non-zero status).
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

namespace gw {

class Transcoder {
 public:
  Transcoder() = delete;

  // The file named "ffmpeg" in the resource folder.
  static QString programPath();

  // Recording: writes the stream into `outputPath` (".mpg") until asked to terminate.
  static QStringList recordingArguments(const QString& rtspAddressWithTcp, const QString& outputPath);
  // Snapshot: writes one picture of the stream to `picturePath` and ends by itself.
  static QStringList snapshotArguments(const QString& rtspAddressWithTcp, const QString& picturePath);
  // Joining the receiver's track files into one movie.
  static QStringList joiningArguments(const QString& videoFile, const QString& audioFile, const QString& output);

  // Starts `program` with `arguments`; returns at once. The process object lives until the
  // last holder drops it (it is kept alive by itself until its end has been posted).
  static std::shared_ptr<QProcess> launch(const QStringList& arguments, const QString& program = programPath());

  // Asks a running process started by launch() to end (SIGTERM). Safe from any thread; does
  // nothing once the process has ended.
  static void terminate(QProcess* process);
};

// A child process whose end can be asked for from any thread (its process id is guarded); the
// callers today are the wall, the size watch and the snapshot window, all on the main thread.
class ChildProcess : public QProcess {
  Q_OBJECT
 public:
  using QProcess::QProcess;
  void requestTerminate();                 // any thread
  bool terminateRequested() const { return terminateRequested_; }
  void markStarted(qint64 pid);            // main thread
  void markEnded();                        // main thread
  void keepOutputTail(const QByteArray& chunk);  // main thread
  void logOutputTail() const;                    // main thread

 private:
  std::mutex pidMutex_;
  qint64 pid_ = 0;                         // guarded by pidMutex_
  std::atomic<bool> terminateRequested_{false};
  QByteArray outputTail_;                  // main thread
};

}  // namespace gw
