// Recording of slots: the wall's record controls ask each slot's Recorder (recording/) to start
// and stop, and show what it reports on the tile and in the record controls. Opening the
// recording folder.
#include "wall/CamsViewController.h"

#include "platform/DiagnosticLog.h"
#include "recording/Recorder.h"
#include "settings/Common.h"
#include "ui_CamViewScreen.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace gw {

// Turns the record commands into calls on the Recorder of each slot and brings its reports back to
// the window. Starting does not mark the tile as recording: the tile changes when the recorder's
// signals reach showRecordingState, which copies the state to the view and passes failures on to
// tellRecordingFailure. makeRecorder must have run for a slot before it can record, and slots
// without a recorder are skipped. At the program's end finishRecordings stops the recorders and
// then waits for them.
void CamsViewController::wireRecordingActions() {
  auto& u = *ui_;
  connect(u.btnRecord, &QPushButton::clicked, this, [this] { startRecord(ui_->btnRecord); });
  connect(u.recordMenu, &QAction::triggered, this, [this] { startRecord(ui_->recordMenu); });
  connect(u.stopRecordMenu, &QAction::triggered, this, &CamsViewController::stopRecord);
  connect(u.recordAllMenu, &QAction::triggered, this, &CamsViewController::startRecordAll);
  connect(u.stopRecordAllMenu, &QAction::triggered, this, &CamsViewController::stopRecordAll);
  connect(u.btnOpenFinder, &QPushButton::clicked, this, &CamsViewController::openPathInFinder);
  connect(u.openFinderMenu, &QAction::triggered, this, &CamsViewController::openPathInFinder);
}

void CamsViewController::makeRecorder(int n, CameraDescriptor* d) {
  // scheduler_ is dereferenced here, so it must exist before the first recorder is made.
  auto recorder = std::make_unique<Recorder>(n, *scheduler_);
  // The lambdas capture the slot number rather than d, and the descriptor is looked up when the
  // signal arrives. With this as context, the connections end with the wall.
  connect(recorder.get(), &Recorder::recordingStarted, this, [this, n] {
    showRecordingState(n);
    disableRecordMenu();
  });
  connect(recorder.get(), &Recorder::recordingStopped, this, [this, n] {
    showRecordingState(n);
    enableRecordMenu();
  });
  connect(recorder.get(), &Recorder::failureChanged, this, [this, n] { showRecordingState(n); });
  // The descriptor takes ownership. The Recorder itself stays at its address, so the connections
  // made above remain valid.
  d->setRecorder(std::move(recorder));
}

void CamsViewController::showRecordingState(int n) {
  CameraDescriptor* d = descriptor(n);
  if (!d || !d->camera() || !d->recorder()) return;
  const Recorder& r = *d->recorder();
  QTPlayerViewSubclass* view = d->camera();
  // An empty text stands for no failure, both for the view and for the tooltip below, so a
  // recovered recorder clears the earlier message.
  const QString failure = r.failure() != Recorder::Failure::None ? r.failureReason() : QString();
  view->setIsRecordingCam(r.isRecording());
  view->setRecordingFailure(failure);
  const QString tip = tr("%1: %2 — click to select, double-click for full screen").arg(n).arg(d->cameraName());
  view->setToolTip(failure.isEmpty() ? tip : tip + QLatin1Char('\n') + tr("Recording failed: %1").arg(failure));
  d->refreshHolder();
  if (n == selectedCamIndex_) refreshControlPanel();
  tellRecordingFailure(n);
}

// One message per kind of failure, not one per camera or per retry: nine cameras on a full
// disk say it once. A kind is told again only after every recorder has got over it.
void CamsViewController::tellRecordingFailure(int n) {
  std::set<int> active;
  for (auto& d : cameras_)
    if (d && d->recorder() && d->recorder()->failure() != Recorder::Failure::None)
      active.insert(int(d->recorder()->failure()));
  // Forget the kinds that no recorder reports any longer. If slots 1 and 2 both have DiskFull, the
  // first report shows the box and the second is silent; when slot 1 recovers, slot 2 still keeps
  // the kind in the set. Once both have recovered it is erased, and the next full disk is told
  // again.
  std::erase_if(toldFailures_, [&](int kind) { return !active.count(kind); });
  // Neither the descriptor nor the recorder is checked here: showRecordingState has already
  // returned if one is missing.
  CameraDescriptor* d = descriptor(n);
  const Recorder::Failure kind = d->recorder()->failure();
  if (kind == Recorder::Failure::None || toldFailures_.count(int(kind))) return;
  toldFailures_.insert(int(kind));
  QString text;
  // Trouble with the folder, disk or program is worded without a camera, as it is not tied to one
  // slot; the remaining kinds name the slot that reported first.
  switch (kind) {
    case Recorder::Failure::Folder: text = tr("Recordings cannot be written into the recording folder."); break;
    case Recorder::Failure::DiskFull: text = tr("The disk of the recording folder is full: recording has stopped."); break;
    case Recorder::Failure::Program: text = tr("The recorder program (ffmpeg) cannot be started."); break;
    case Recorder::Failure::LowSpace:
      text = tr("Recording has paused: the disk of the recording folder has less free space than the reserved space.");
      break;
    default: text = tr("Camera %1 (%2) cannot be recorded.").arg(n).arg(d->cameraName()); break;
  }
  ++recordingAlertsShown_;
  // A new kind of failure replaces the box of the previous one, so alerts do not pile up.
  if (recordingAlert_) recordingAlert_->close();
  auto* box = new QMessageBox(QMessageBox::Warning, tr("Recording failed"), text, QMessageBox::Ok,
                              window_ ? window_.get() : nullptr);
  box->setInformativeText(d->recorder()->failureReason() + QLatin1Char('\n') +
                          tr("Gridwatch keeps trying and says when it records again on the camera's tile."));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->setAccessibleName(tr("Recording failed"));
  recordingAlert_ = box;
  box->show();  // not modal: the wall goes on
}

RecordingFileObserver* CamsViewController::recordingObserver(int n) {
  CameraDescriptor* d = descriptor(n);
  return d && d->recorder() ? d->recorder()->observer() : nullptr;
}

void CamsViewController::startRecordForCamIndex(int n) {
  CameraDescriptor* d = descriptor(n);
  // A slot without a movie has nothing to record. Returning quietly lets startRecordAll run over
  // all nine slots.
  if (!d || !d->movie() || !d->camera() || !d->recorder()) return;
  d->recorder()->start();
}

void CamsViewController::startRecord(QObject* sender) {
  CameraDescriptor* d = selectedDescriptor();
  // The menu item does nothing while the slot records; the button's request still goes to the
  // recorder.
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
  if (CameraDescriptor* d = descriptor(n); d && d->recorder()) d->recorder()->stop();
  // The controls change at once, without waiting for recordingStopped, which sets them the same
  // way again.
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
  if (!d || !d->movie() || !d->camera() || !d->recorder()) return;
  d->recorder()->startAlarm();  // already recording: it goes on
}

// At the program's end the recorders are asked to end and given a moment to write the rest of
// their files: a process killed outright would lose the last seconds of every recording.
void CamsViewController::finishRecordings() {
  if (!tilesBuilt_) return;
  // All recorders are asked to stop before the first wait, so they write their endings side by
  // side. Stopping and waiting in one loop would leave the later slots recording while the earlier
  // ones finish.
  for (int n = 1; n <= 9; ++n) stopRecordCamByIndex(n);
  for (auto& d : cameras_)
    if (d && d->recorder()) d->recorder()->finish(3000);
}

void CamsViewController::openPathInFinder() {
  // fromLocalFile builds a proper file URL, so a character such as # in the folder name stays part
  // of the path.
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(Common::getDirectoryPath())))
    logLine(QStringLiteral("Opened successfully."));
  else
    logLine(QStringLiteral("Failed to open URL."));
}

}  // namespace gw
