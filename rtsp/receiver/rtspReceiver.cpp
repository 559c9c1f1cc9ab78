/*
 * Runs one RTSP session on the thread that calls startPlaying and, depending on how it ended,
 * starts an ffmpeg join on the object's own thread. Other threads and the signal handlers leave
 * request bits and wake the event loop, which then acts on them. Each shutdown of the session
 * comes back through sessionShutDown, which stores the error, decides about the join and copies
 * the track list under a mutex. launchJoin turns that copy into a plan and a child process, and
 * finishJoin reports the result when the process ends.
 */
#include "rtsp/receiver/rtspReceiver.h"

#include "platform/DiagnosticLog.h"
#include "platform/HandOff.h"
#include "recording/Transcoder.h"
#include "rtsp/receiver/ReceiverEnvironment.h"
#include "rtsp/receiver/ReceiverSession.h"
#include "settings/Common.h"

#include "rtsp/receiver/PartialFile.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>

namespace gw {

namespace {
// The receiver that the process's SIGHUP and SIGUSR1 reach.
std::atomic<rtspReceiver*> signalTarget{nullptr};

// Installs a handler for the run and puts the previous one back afterwards.
class SignalHandlerScope {
 public:
  // The zeroed action has no SA_RESTART, so a blocking call that the signal interrupts may return
  // with EINTR.
  SignalHandlerScope(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, &previous_);
  }
  ~SignalHandlerScope() { ::sigaction(signal_, &previous_, nullptr); }
  // A copy would put the previous handler back a second time, possibly over one installed since.
  SignalHandlerScope(const SignalHandlerScope&) = delete;
  SignalHandlerScope& operator=(const SignalHandlerScope&) = delete;

 private:
  int signal_;
  struct sigaction previous_{};
};
}  // namespace

rtspReceiver::rtspReceiver(QObject* parent) : QObject(parent) {}

rtspReceiver::~rtspReceiver() = default;

void rtspReceiver::post(int request) {
  // The bit must be set before the wake flag: a loop woken first could find no request. Bits add
  // up, so a stop and a quit posted together arrive as 5 and both are seen.
  requests_.fetch_or(request);
  wake_.store(1);
}

void rtspReceiver::onSignal(int) {
  // Only lock-free atomic stores here: safe in a signal handler.
  if (rtspReceiver* target = signalTarget.load()) target->post(kSignalShutdown);
}

int rtspReceiver::startPlaying() {
  rtspReceiver* expected = nullptr;
  // Claims the process-wide slot atomically; of two threads starting at once, one gets -1 and
  // touches no handler.
  if (!signalTarget.compare_exchange_strong(expected, this)) {
    logLine(QStringLiteral("rtspReceiver: another receiver is running in this process"));
    return -1;
  }
  running_ = true;
  requests_ = 0;
  wake_ = 0;
  {
    std::lock_guard lock(openErrorMutex_);
    openError_ = {};
  }
  {
    std::unique_ptr<TaskScheduler> scheduler(BasicTaskScheduler::createNew());
    live::EnvironmentPtr<rtsp::ReceiverEnvironment> env(rtsp::ReceiverEnvironment::createNew(*scheduler, output_));
    // Declared after the environment and before the session, so the handlers outlive the session
    // and are put back before the slot in signalTarget is cleared.
    SignalHandlerScope hup(SIGHUP, onSignal);
    SignalHandlerScope usr1(SIGUSR1, onSignal);
    {
      // The callback needs the session, which does not exist while its own constructor arguments
      // are built. It captures this pointer by reference, and the pointer is filled in before
      // start().
      rtsp::ReceiverSession* running = nullptr;
      rtsp::ReceiverSession session(*env, streamUrl_.toStdString(), fileName_.toStdString(),
                                    [this, &running](const OpenError& error) { sessionShutDown(error, *running); });
      running = &session;
      session.start();
      for (;;) {
        scheduler->doEventLoop(&wake_);
        // Cleared before the requests are taken. A post landing between the two lines sets the
        // flag again, so the loop merely wakes once more; in the opposite order that wake-up could
        // be lost and the request left waiting.
        wake_ = 0;
        const int requests = requests_.exchange(0);
        if ((requests & kSignalShutdown) && session.active()) {
          *env << "Got shutdown signal\n";
          // Raised only around shutdown(), because sessionShutDown reads it to tell a requested
          // end from one the stream came to by itself. The stop branch uses joinFollows_ the same
          // way.
          signalled_ = true;
          session.shutdown();
          signalled_ = false;
        }
        if ((requests & kStop) && session.active()) {
          *env << "Got stop recording signal\n";
          joinFollows_ = true;
          session.shutdown();  // and savefile
          joinFollows_ = false;
        }
        // Only a quit leaves the loop; after a stop or the stream's own end it keeps running with
        // an inactive session, and the active() checks skip further shutdowns.
        if (requests & kQuit) break;
      }
      if (session.active()) {
        signalled_ = true;  // a quit joins nothing
        session.shutdown();
        signalled_ = false;
      }
    }
    // The session is already destroyed here, so output from its teardown is covered too.
    env->flush();
  }
  running_ = false;
  signalTarget = nullptr;
  return 0;
}

void rtspReceiver::sessionShutDown(const OpenError& error, const rtsp::ReceiverSession& session) {
  {
    std::lock_guard lock(openErrorMutex_);
    openError_ = error;
  }
  // A stream that played and then ended by itself is joined as it arrived.
  const bool join = joinFollows_ ||
                    (!signalled_ && error.kind() == OpenError::Kind::None && anyArrived(session.writtenTracks()));
  // With no stop or signal, an error or a run in which no packet arrived gives no join; a stop
  // joins regardless, and launchJoin then reports if nothing was usable.
  if (join) {
    {
      std::lock_guard<std::mutex> lock(tracksMutex_);
      joinTracks_ = session.writtenTracks();
    }
    savefile();
  }
  emit shutDown(join);
}

OpenError rtspReceiver::openError() const {
  std::lock_guard lock(openErrorMutex_);
  return openError_;
}

void rtspReceiver::stopPlaying() {
  if (running_) post(kStop);
}

void rtspReceiver::quit() { post(kQuit); }

void rtspReceiver::startRecordingTimer() {
  recordTimer_ = std::make_unique<QTimer>();
  // Minutes to milliseconds: 5 gives 300000. Calling this again replaces the earlier timer and
  // restarts the count.
  recordTimer_->setInterval(int(float(recordDuration_) * 60.0f * 1000.0f));
  connect(recordTimer_.get(), &QTimer::timeout, this, &rtspReceiver::startRecording);
  recordTimer_->start();
}

void rtspReceiver::savefile() {
  if (QThread::currentThread() == thread()) {
    launchJoin();
  } else {
    // A child process needs the event loop of a Qt thread; the LIVE555 thread has none.
    invokeHandedOver(this, [this] { launchJoin(); });
  }
}

void rtspReceiver::launchJoin() {
  std::vector<rtsp::WrittenTrack> tracks;
  {
    std::lock_guard<std::mutex> lock(tracksMutex_);
    // Copied so that the planning and file work below run without holding the lock.
    tracks = joinTracks_;
  }
  const rtsp::JoinPlan plan = rtsp::joinPlan(tracks, Common::getFileNameForCamIndex(1));
  for (const QString& left : plan.left) logLine(QStringLiteral("rtspReceiver: not joined: %1").arg(left));
  const QString files = plan.inputs.join(QStringLiteral(", "));
  // Drops the process of an earlier join, so joinProcess() does not return a stale one. The
  // message is built at once, since the queued call runs after this function's locals are gone.
  const auto failed = [&](const QString& why) {
    joinProcess_.reset();
    // Reported from the event loop, as a process's end would be.
    const QString message = QStringLiteral("the join into %1 failed (%2); the track files stay: %3%4")
                                .arg(plan.output, why, files, rtsp::leftOutSentence(plan));
    QMetaObject::invokeMethod(this, [this, message] { emit joinFinished(false, message); }, Qt::QueuedConnection);
  };
  if (plan.arguments.isEmpty()) {
    joinProcess_.reset();
    const QString message = QStringLiteral("nothing joined: no track file holds anything the join can read") +
                            rtsp::leftOutSentence(plan);
    QMetaObject::invokeMethod(this, [this, message] { emit joinFinished(false, message); }, Qt::QueuedConnection);
    return;
  }
  // Checked before the partial file is made, so a refusal leaves nothing to remove.
  if (QFileInfo::exists(plan.output)) return failed(QStringLiteral("%1 exists already and is not written over").arg(plan.output));
  // ffmpeg writes a file of its own beside the output, which takes the output's name only when
  // it is complete: a join that fails or is cut short leaves no half file under that name.
  QString error;
  const QString partial = rtsp::createPartialFile(plan.output, error);
  if (partial.isEmpty()) return failed(error);
  // The partial path goes last because ffmpeg takes its output after the options that describe it.
  joinProcess_ = Transcoder::launch(QStringList(plan.arguments) << partial);
  logLine(QStringLiteral("rtspReceiver: joining %1 into %2").arg(files, plan.output));
  finishJoin(joinProcess_.get(), plan, partial);
  emit joinStarted();
}

void rtspReceiver::finishJoin(ChildProcess* process, const rtsp::JoinPlan& plan, const QString& partial) {
  // Plan and partial are captured by value: launchJoin has returned long before the process ends.
  connect(process, &ChildProcess::ended, this, [this, process, plan, partial](int status, const QStringList& lastWords) {
    const QString files = plan.inputs.join(QStringLiteral(", "));
    QString why;
    if (status != 0) {
      // Tested in this order because an exit code means something only for a process that started
      // and ended normally. Status 1 with a last line "x" reads "ffmpeg ended with status 1: x".
      why = process->error() == QProcess::FailedToStart ? QStringLiteral("ffmpeg could not be started")
            : process->exitStatus() == QProcess::CrashExit ? QStringLiteral("ffmpeg was ended before it finished")
                                                           : QStringLiteral("ffmpeg ended with status %1").arg(process->exitCode());
      if (const QString said = ChildProcess::lastOutputLine(lastWords); !said.isEmpty()) why += QStringLiteral(": ") + said;
    } else if (!rtsp::completePartialFile(partial, plan.output, why)) {
      // A file that cannot take its final name counts as a failed join, with `why` filled in by
      // the call, and shares the cleanup below.
      status = 1;
    }
    if (status != 0) {
      QFile::remove(partial);
      emit joinFinished(false, QStringLiteral("the join into %1 failed (%2); the track files stay: %3%4")
                                   .arg(plan.output, why, files, rtsp::leftOutSentence(plan)));
      return;
    }
    emit joinFinished(true, QStringLiteral("joined %1 into %2%3").arg(files, plan.output, rtsp::leftOutSentence(plan)));
  });
}

// One track with data is enough: counts 0, 0, 12 give true, and an empty list gives false.
bool rtspReceiver::anyArrived(const std::vector<rtsp::WrittenTrack>& tracks) {
  for (const rtsp::WrittenTrack& t : tracks)
    if (t.packetsReceived > 0) return true;
  return false;
}

}  // namespace gw
