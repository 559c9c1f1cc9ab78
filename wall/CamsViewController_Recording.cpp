// Recording of slots into numbered movie files by the external transcoder: start and stop by
// hand, for all slots, timed alarm recordings, the roll-over into the next file when the size
// watch ends a recorder, and opening the recording folder.
#include "wall/CamsViewController.h"

#include "platform/DiagnosticLog.h"
#include "platform/NotificationCenter.h"
#include "recording/SafeFileName.h"
#include "recording/Transcoder.h"
#include "settings/Common.h"
#include "settings/Utils.h"
#include "ui_CamViewScreen.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace gw {

namespace {

using namespace std::chrono_literals;

QString slotKey(int n) { return QString::asprintf("%i", n); }

// A limit that fits the observer's 32-bit byte count and lets a file grow at all; anything
// else (say, a hand-edited settings file) falls back to the default rather than ending every
// recorder at its first write.
int32_t maxFileBytes() {
  int megabytes = Common::getMaxSize();
  if (megabytes <= 0 || megabytes >= 2048) {
    logf("Maximum file size %d MB is out of range; recording with 50 MB files.", megabytes);
    megabytes = 50;
  }
  return int32_t(megabytes) * 1048576;
}

// A recorder that ends by itself is started again after a pause that doubles from one second
// up to half a minute; one that ran for a minute starts the count afresh.
constexpr auto kFirstPause = 1000ms;
constexpr auto kLongestPause = 30000ms;
constexpr auto kHealthyRun = 60s;

bool running(const std::shared_ptr<QProcess>& p) { return p && p->state() != QProcess::NotRunning; }

}  // namespace

void CamsViewController::wireRecordingActions() {
  auto& u = *ui_;
  connect(u.btnRecord, &QPushButton::clicked, this, [this] { startRecord(ui_->btnRecord); });
  connect(u.recordMenu, &QAction::triggered, this, [this] { startRecord(ui_->recordMenu); });
  connect(u.stopRecordMenu, &QAction::triggered, this, &CamsViewController::stopRecord);
  connect(u.recordAllMenu, &QAction::triggered, this, &CamsViewController::startRecordAll);
  connect(u.stopRecordAllMenu, &QAction::triggered, this, &CamsViewController::stopRecordAll);
  connect(u.btnOpenFinder, &QPushButton::clicked, this, &CamsViewController::openPathInFinder);
  connect(u.openFinderMenu, &QAction::triggered, this, &CamsViewController::openPathInFinder);
  NotificationCenter::defaultCenter().addObserver(TaskDidTerminateNotification, this,
                                                  [this](const Notification& note) { checkATaskStatus(note); });
}

bool CamsViewController::launchRecorder(int n, CameraDescriptor* d) {
  const int k = Common::getMovNumForCamIndex(n) + 1;
  const QString fileName = safeFileName(Common::getNameCamForIndex(n)) + QString::asprintf("-%d", k) +
                           QStringLiteral(".mpg");
  Common::setMovNumForCamIndex(n, k);
  const QString path = QDir(Common::getDirectoryPath()).filePath(fileName);
  if (!QFileInfo::exists(path)) {
    QFile empty(path);
    if (!empty.open(QIODevice::WriteOnly)) logLine(QStringLiteral("Cannot create %1: %2").arg(path, empty.errorString()));
  }
  const QString address = Utils::getRtspFormatURL(Common::getURLForCamIndex(n), Common::getPortForCamIndex(n),
                                                  Common::getUserNameForCamIndex(n),
                                                  Common::getPasswordForCamIndex(n)) +
                          QStringLiteral("?tcp");
  std::shared_ptr<QProcess> task = Transcoder::launch(Transcoder::recordingArguments(address, path));
  d->setTask(task);
  recordingObservers_.erase(slotKey(n));  // a discarded observer stops watching first
  recordingObservers_[slotKey(n)] = std::make_unique<RecordingFileObserver>(task, maxFileBytes(), path);
  restarts_[size_t(n - 1)].startedAt = scheduler_->now();
  d->camera()->setIsRecordingCam(true);
  d->refreshHolder();
  disableRecordMenu();
  return true;
}

void CamsViewController::startRecordForCamIndex(int n) {
  CameraDescriptor* d = descriptor(n);
  if (!d || !d->movie() || !d->camera()) return;
  // One recording per slot: a running recorder keeps its process and its observer.
  if (running(d->task()) || restarts_[size_t(n - 1)].pending) return;
  launchRecorder(n, d);
}

void CamsViewController::startRecord(QObject* sender) {
  CameraDescriptor* d = selectedDescriptor();
  if (ui_ && sender != ui_->btnRecord && d && d->camera() && d->camera()->isRecordingCam()) return;
  startRecordForCamIndex(selectedCamIndex_);
}

void CamsViewController::startRecordAll() {
  for (int n = 1; n <= 9; ++n) startRecordForCamIndex(n);
  if (!ui_) return;
  ui_->recordAllMenu->setEnabled(false);
  ui_->stopRecordAllMenu->setEnabled(true);
}

void CamsViewController::stopRecordCamByIndex(int n) {
  if (CameraDescriptor* d = descriptor(n)) {
    if (d->camera()) {
      d->camera()->setIsRecordingCam(false);  // before the end request: no roll-over
      d->refreshHolder();
    }
    if (auto it = recordingObservers_.find(slotKey(n)); it != recordingObservers_.end()) {
      it->second->stopObserving();
      recordingObservers_.erase(it);
    }
    restarts_[size_t(n - 1)].failures = 0;
    restarts_[size_t(n - 1)].pending = false;  // a waiting restart is called off
    if (running(d->task())) Transcoder::terminate(d->task().get());
  }
  enableRecordMenu();
}

void CamsViewController::stopRecord() { stopRecordCamByIndex(selectedCamIndex_); }

void CamsViewController::stopRecordAll() {
  for (int n = 1; n <= 9; ++n) stopRecordCamByIndex(n);
  if (!ui_) return;
  ui_->recordAllMenu->setEnabled(true);
  ui_->stopRecordAllMenu->setEnabled(false);
}

void CamsViewController::startAlarmRecording(int n) {
  CameraDescriptor* d = descriptor(n);
  if (!d || !d->movie() || !d->camera()) return;
  if (running(d->task()) || restarts_[size_t(n - 1)].pending) return;  // already recording: it goes on
  launchRecorder(n, d);
  const int seconds = Common::getAlarmRecordTime() + 20;
  scheduler_->after(std::chrono::milliseconds(int64_t(seconds) * 1000), this, [this, d] { stopAlarmTask(d); });
}

void CamsViewController::stopAlarmTask(CameraDescriptor* d) {
  if (d) {
    if (d->camera()) {
      d->camera()->setIsRecordingCam(false);
      d->refreshHolder();
      const int n = d->camera()->camIndex();
      if (auto it = recordingObservers_.find(slotKey(n)); it != recordingObservers_.end()) {
        it->second->stopObserving();
        recordingObservers_.erase(it);
      }
      if (n >= 1 && n <= 9) {
        restarts_[size_t(n - 1)].failures = 0;
        restarts_[size_t(n - 1)].pending = false;
      }
    }
    if (running(d->task())) Transcoder::terminate(d->task().get());
  }
  enableRecordMenu();
}

void CamsViewController::checkATaskStatus(const Notification& note) {
  auto* process = qobject_cast<QProcess*>(note.object);
  const int status = note.userInfo.toInt();
  for (int n = 1; n <= 9; ++n) {
    CameraDescriptor* d = descriptor(n);
    if (!d || d->task().get() != process || !process) continue;
    if (d->camera() && d->camera()->isRecordingCam()) recorderEnded(n, d, process);
    break;
  }
  logLine(status != 0 ? QStringLiteral("Task failed.") : QStringLiteral("Task succeeded."));
}

void CamsViewController::recorderEnded(int n, CameraDescriptor* d, QProcess* process) {
  recordingObservers_.erase(slotKey(n));
  RecorderRestart& r = restarts_[size_t(n - 1)];
  auto* child = qobject_cast<ChildProcess*>(process);
  const bool endedAtSizeLimit = child && child->terminateRequested();
  const bool ranLong = scheduler_->now() - r.startedAt >= kHealthyRun;
  if (endedAtSizeLimit || ranLong) {
    r.failures = 0;
    startRecordForCamIndex(n);
    return;
  }
  // The recorder gave up by itself soon after it started (camera unreachable, program missing):
  // drop the empty file it leaves and try again after a pause.
  const QString path = process->arguments().value(process->arguments().size() - 1);
  if (QFileInfo(path).isFile() && QFileInfo(path).size() == 0) QFile::remove(path);
  const auto pause = std::min<std::chrono::milliseconds>(kLongestPause, kFirstPause * (1 << std::min(r.failures, 5)));
  ++r.failures;
  r.pending = true;
  const int generation = ++r.generation;
  logf("Recorder of camera position:%d ended early; trying again in %lld ms.", n, (long long)pause.count());
  scheduler_->after(pause, this, [this, n, d, generation] {
    RecorderRestart& again = restarts_[size_t(n - 1)];
    if (!again.pending || again.generation != generation) return;
    again.pending = false;
    if (d->camera() && d->camera()->isRecordingCam()) startRecordForCamIndex(n);
  });
}

// At the program's end the recorders are asked to end and given a moment to write the rest of
// their files: a process killed outright would lose the last seconds of every recording.
void CamsViewController::finishRecordings() {
  if (!tilesBuilt_) return;
  stopRecordAll();
  for (auto& d : cameras_)
    if (d && running(d->task())) d->task()->waitForFinished(3000);
}

void CamsViewController::openPathInFinder() {
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(Common::getDirectoryPath())))
    logLine(QStringLiteral("Opened successfully."));
  else
    logLine(QStringLiteral("Failed to open URL."));
}

}  // namespace gw
