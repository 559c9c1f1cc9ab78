#include "rtsp/receiver/rtspReceiver.h"

#include "platform/DiagnosticLog.h"
#include "platform/HandOff.h"
#include "recording/Transcoder.h"
#include "rtsp/receiver/ReceiverEnvironment.h"
#include "rtsp/receiver/ReceiverSession.h"
#include "settings/Common.h"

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
  SignalHandlerScope(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, &previous_);
  }
  ~SignalHandlerScope() { ::sigaction(signal_, &previous_, nullptr); }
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
  requests_.fetch_or(request);
  wake_.store(1);
}

void rtspReceiver::onSignal(int) {
  // Only lock-free atomic stores here: safe in a signal handler.
  if (rtspReceiver* target = signalTarget.load()) target->post(kSignalShutdown);
}

int rtspReceiver::startPlaying() {
  rtspReceiver* expected = nullptr;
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
    SignalHandlerScope hup(SIGHUP, onSignal);
    SignalHandlerScope usr1(SIGUSR1, onSignal);
    {
      rtsp::ReceiverSession session(*env, streamUrl_.toStdString(), fileName_.toStdString(),
                                    [this](const OpenError& error) {
                                      {
                                        std::lock_guard lock(openErrorMutex_);
                                        openError_ = error;
                                      }
                                      emit shutDown(joinFollows_);
                                    });
      session.start();
      for (;;) {
        scheduler->doEventLoop(&wake_);
        wake_ = 0;
        const int requests = requests_.exchange(0);
        if ((requests & kSignalShutdown) && session.active()) {
          *env << "Got shutdown signal\n";
          session.shutdown();
        }
        if ((requests & kStop) && session.active()) {
          *env << "Got stop recording signal\n";
          joinFollows_ = true;
          session.shutdown();
          joinFollows_ = false;
          {
            std::lock_guard<std::mutex> lock(tracksMutex_);
            joinTracks_ = session.writtenTracks();
          }
          savefile();
        }
        if (requests & kQuit) break;
      }
      if (session.active()) session.shutdown();
    }
    env->flush();
  }
  running_ = false;
  signalTarget = nullptr;
  return 0;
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
    tracks = joinTracks_;
  }
  const rtsp::JoinPlan plan = rtsp::joinPlan(tracks, Common::getFileNameForCamIndex(1));
  for (const QString& left : plan.left) logLine(QStringLiteral("rtspReceiver: not joined: %1").arg(left));
  if (plan.arguments.isEmpty()) {
    joinProcess_.reset();
    // Reported from the event loop, as a process's end would be.
    QMetaObject::invokeMethod(
        this, [this] { emit joinFinished(false, QStringLiteral("nothing joined: no track file received data")); },
        Qt::QueuedConnection);
    return;
  }
  const bool outputExisted = QFileInfo::exists(plan.output);
  joinProcess_ = Transcoder::launch(plan.arguments);
  logLine(QStringLiteral("rtspReceiver: joining %1 into %2").arg(plan.inputs.join(QStringLiteral(", ")), plan.output));
  finishJoin(joinProcess_.get(), plan, outputExisted);
  emit joinStarted();
}

void rtspReceiver::finishJoin(ChildProcess* process, const rtsp::JoinPlan& plan, bool outputExisted) {
  connect(process, &ChildProcess::ended, this, [this, process, plan, outputExisted](int status) {
    const QString files = plan.inputs.join(QStringLiteral(", "));
    if (status == 0) {
      emit joinFinished(true, QStringLiteral("joined %1 into %2").arg(files, plan.output));
      return;
    }
    const QString why = process->error() == QProcess::FailedToStart
                            ? QStringLiteral("ffmpeg could not be started")
                        : outputExisted ? QStringLiteral("%1 exists already and is not written over").arg(plan.output)
                                        : QStringLiteral("ffmpeg ended with status %1").arg(process->exitCode());
    emit joinFinished(false, QStringLiteral("the join into %1 failed (%2); the track files stay: %3")
                                 .arg(plan.output, why, files));
  });
}

}  // namespace gw
