#include "rtsp/receiver/rtspReceiver.h"

#include "platform/DiagnosticLog.h"
#include "recording/Transcoder.h"
#include "rtsp/receiver/ReceiverEnvironment.h"
#include "rtsp/receiver/ReceiverSession.h"
#include "settings/Common.h"

#include <QThread>

#include <csignal>

namespace gw {

namespace {
// The receiver that the process's SIGHUP and SIGUSR1 reach.
std::atomic<rtspReceiver*> signalTarget{nullptr};

// The two input names are fixed: the join step expects camera 1's first video and audio file.
const QString kVideoFile = QStringLiteral("cam1.movvideo-MP4V-ES-1");
const QString kAudioFile = QStringLiteral("cam1.movaudio-AMR-2");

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
    std::unique_ptr<TaskScheduler> scheduler(BasicTaskScheduler::createNew());
    rtsp::EnvironmentPtr<rtsp::ReceiverEnvironment> env(rtsp::ReceiverEnvironment::createNew(*scheduler, output_));
    SignalHandlerScope hup(SIGHUP, onSignal);
    SignalHandlerScope usr1(SIGUSR1, onSignal);
    {
      rtsp::ReceiverSession session(*env, streamUrl_.toStdString(), fileName_.toStdString(),
                                    [this] { emit shutDown(); });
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
          session.shutdown();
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
    QMetaObject::invokeMethod(this, &rtspReceiver::launchJoin, Qt::QueuedConnection);
  }
}

void rtspReceiver::launchJoin() {
  const QString output = Common::getFileNameForCamIndex(1);
  joinProcess_ = Transcoder::launch(Transcoder::joiningArguments(kVideoFile, kAudioFile, output));
  logLine(QStringLiteral("rtspReceiver: joining %1 and %2 into %3").arg(kVideoFile, kAudioFile, output));
  emit joinStarted();
}

}  // namespace gw
