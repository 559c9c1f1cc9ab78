#pragma once
// Receives a camera's RTSP presentation with LIVE555 and writes every media subsession to a
// file of its own ("<fileName><medium>-<codec>-<n>", the SDP's names reduced to [A-Za-z0-9_-]),
// until it is told to stop or the stream ends; then tears the session down, prints reception
// statistics and has the transcoder copy the files that received data into camera 1's file
// (Matroska), written under a name of its own beside it and renamed when complete.
//
// Threads:
//  - the owner thread (the one that created the object; it must run a Qt event loop) owns
//    streamUrl, fileName, recordDuration, the repeating timer and the join process, and is
//    where the transcoder is started;
//  - startPlaying() makes its calling thread the receiver's event-loop thread: every LIVE555
//    object lives there, inside startPlaying, and nowhere else;
//  - stopPlaying(), quit() and the SIGHUP/SIGUSR1 handlers only set `requests_` and the
//    scheduler's watched variable `wake_` (both atomic); the event-loop thread carries the
//    request out.
// Only one receiver runs per process at a time (the signal handlers are process-wide).
#include <QObject>
#include <QString>
#include <QTimer>

#include "media/source/OpenError.h"
#include "recording/ChildProcess.h"
#include "rtsp/receiver/TrackJoin.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gw {

namespace rtsp {
class ReceiverSession;
}

class rtspReceiver : public QObject {
  Q_OBJECT
 public:
  using OutputSink = std::function<void(const std::string& line)>;

  explicit rtspReceiver(QObject* parent = nullptr);
  // Call quit() and wait for startPlaying to return before the receiver is destroyed.
  ~rtspReceiver() override;

  // Receives until quit(): runs the LIVE555 event loop on the calling thread. Returns 0 after
  // quit(), -1 when another receiver is running in this process.
  int startPlaying();
  // Any thread: "Got stop recording signal", shut down, then savefile. Does nothing when the
  // receiver holds nothing any more (already shut down, or not started).
  void stopPlaying();
  // Owner thread: a repeating timer of recordDuration minutes that calls startRecording.
  void startRecordingTimer();
  void startRecording() { stopPlaying(); }
  // Any thread: starts the transcoder's joining invocation on the owner thread, over the files
  // of the last stopped run; joinFinished follows, whether a process could be started or not.
  void savefile();
  // Any thread: shuts down if still receiving (without savefile) and ends startPlaying.
  void quit();

  const QString& streamUrl() const { return streamUrl_; }
  void setStreamUrl(const QString& v) { streamUrl_ = v; }
  const QString& fileName() const { return fileName_; }
  void setFileName(const QString& v) { fileName_ = v; }
  int recordDuration() const { return recordDuration_; }
  void setRecordDuration(int v) { recordDuration_ = v; }

  // Before startPlaying: where the receiver's message lines go (standard error by default).
  void setOutput(OutputSink sink) { output_ = std::move(sink); }
  // Owner thread: the last joining process started by savefile, or null.
  std::shared_ptr<ChildProcess> joinProcess() const { return joinProcess_; }
  // Any thread: why the reception did not get to play, as the wall's tiles would say it; set
  // before shutDown is emitted (kind None when it played, or was stopped before it could).
  OpenError openError() const;

 signals:
  // Emitted from the event-loop thread after every shutdown (a stop, a signal, the end of
  // the stream, or a failure in the chain). `joinFollows`: savefile has been asked for
  // (joinFinished will come): after a stop, and after the stream ended by itself (the camera
  // sent BYE on every track, or its play range was over) once something had arrived.
  void shutDown(bool joinFollows);
  // Emitted on the owner thread once savefile has started the transcoder.
  void joinStarted();
  // Emitted on the owner thread once the join asked for by savefile is over: its process has
  // ended, or none was started (nothing to join, or ffmpeg could not be started). `message`
  // says which, naming the output or the track files that stay.
  void joinFinished(bool ok, const QString& message);

 private:
  enum Request : int { kStop = 1, kSignalShutdown = 2, kQuit = 4 };
  void post(int request);
  // Event-loop thread: after every shutdown of the session.
  void sessionShutDown(const OpenError& error, const rtsp::ReceiverSession& session);
  void launchJoin();
  void finishJoin(ChildProcess* process, const rtsp::JoinPlan& plan, const QString& partial);
  static bool anyArrived(const std::vector<rtsp::WrittenTrack>& tracks);
  static void onSignal(int signal);

  // Owner thread.
  QString streamUrl_;
  QString fileName_;
  int recordDuration_ = 0;
  std::unique_ptr<QTimer> recordTimer_;
  std::shared_ptr<ChildProcess> joinProcess_;
  OutputSink output_;  // set before startPlaying, then read on the event-loop thread

  // Event-loop thread: whether the shutdown under way was asked for by a stop (which joins),
  // or by a signal or quit (which do not). A shutdown asked for by neither is the end of the
  // stream (the camera's BYE, the play range's end): what arrived is joined.
  bool joinFollows_ = false;
  bool signalled_ = false;

  // The files of the last stopped run: written on the event-loop thread, read on the owner's.
  std::mutex tracksMutex_;
  std::vector<rtsp::WrittenTrack> joinTracks_;

  // Written on the event-loop thread, read on any.
  mutable std::mutex openErrorMutex_;
  OpenError openError_;

  // Any thread.
  std::atomic<int> requests_{0};
  std::atomic_char wake_{0};  // the scheduler's watched variable
  std::atomic<bool> running_{false};
};

}  // namespace gw
