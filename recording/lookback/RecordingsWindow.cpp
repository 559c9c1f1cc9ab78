#include "recording/lookback/RecordingsWindow.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QShortcut>
#include <QUrl>

#include "media/present/MovieView.h"
#include "platform/DisplayText.h"
#include "recording/SafeFileName.h"
#include "recording/lookback/RecordingTimeline.h"
#include "settings/Common.h"
#include "settings/WallSlots.h"
#include "ui_RecordingsWindow.h"

namespace gw {
namespace {

constexpr qint64 kSkipMs = 5000;

QString speedText(double speed) {
  if (speed == 0.25) return QStringLiteral("¼×");
  if (speed == 0.5) return QStringLiteral("½×");
  return QStringLiteral("%1×").arg(speed);
}

QString cameraTitle(const QString& camera) {
  return camera.isEmpty() ? RecordingsWindow::tr("(no name)") : displayText(camera);
}

QString megabytes(qint64 bytes) { return QLocale().toString(double(bytes) / 1048576.0, 'f', 1); }

}  // namespace

RecordingsWindow::RecordingsWindow(QWidget* parent) : RecordingsWindow(Options{}, parent) {}

RecordingsWindow::RecordingsWindow(Options options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)), ui_(std::make_unique<Ui::RecordingsWindow>()) {
  installTimelineAccessibility();
  ui_->setupUi(this);
  catalog_ = std::make_unique<RecordingCatalog>(options_.catalog);
  motionLog_ = std::make_unique<MotionLogReader>(options_.motionLogPath);
  player_ = std::make_unique<RecordingPlayer>(ui_->view);
  export_ = std::make_unique<ClipExport>();
  ui_->dayEdit->setDate(QDate::currentDate());
  ui_->timeline->setDay(QDate::currentDate());
  ui_->exportProgress->hide();
  ui_->cancelExportButton->hide();
  ui_->message->hide();
  wire();
  onPlayerState();
  showFolderStatus();
}

RecordingsWindow::~RecordingsWindow() {
  // The player lets go of the view's movie before the view goes.
  player_.reset();
}

MovieView* RecordingsWindow::view() const { return ui_->view; }
RecordingTimeline* RecordingsWindow::timeline() const { return ui_->timeline; }
QString RecordingsWindow::message() const { return ui_->message->isVisible() ? ui_->message->text() : QString(); }

QString RecordingsWindow::cameraPartOf(const QString& name) {
  const QString file = fileNameForCamera(name, 1, QStringLiteral(".mpg"));
  return file.chopped(6);  // "-1.mpg"
}

QSet<int> RecordingsWindow::positionsOf(const QString& camera) const {
  if (options_.positionsOf) return options_.positionsOf(camera);
  QSet<int> positions;
  for (int slot = 1; slot <= kWallSlots; ++slot)
    if (!Common::getNameCamForIndex(slot).isNull() && cameraPartOf(Common::getNameCamForIndex(slot)) == camera)
      positions.insert(slot);
  return positions;
}

void RecordingsWindow::wire() {
  Ui::RecordingsWindow& u = *ui_;
  const std::pair<QToolButton*, QAction*> buttons[] = {
      {u.firstButton, u.actionFirst},         {u.backButton, u.actionBack},
      {u.previousPictureButton, u.actionPreviousPicture}, {u.playButton, u.actionPlay},
      {u.nextPictureButton, u.actionNextPicture}, {u.forwardButton, u.actionForward},
      {u.lastButton, u.actionLast},           {u.slowerButton, u.actionSlower},
      {u.fasterButton, u.actionFaster},       {u.muteButton, u.actionMute},
      {u.exportButton, u.actionExport},       {u.fullScreenButton, u.actionFullScreen},
      {u.cancelExportButton, u.actionCancelExport}};
  // Short faces for the buttons; menus and screen readers keep the full names.
  const std::pair<QAction*, const char*> faces[] = {
      {u.actionFirst, QT_TR_NOOP("Start")},       {u.actionBack, QT_TR_NOOP("−5 s")},
      {u.actionPreviousPicture, "◀|"},            {u.actionPlay, "▶"},
      {u.actionNextPicture, "|▶"},                {u.actionForward, QT_TR_NOOP("+5 s")},
      {u.actionLast, QT_TR_NOOP("End")},          {u.actionSlower, "−"},
      {u.actionFaster, "+"},                      {u.actionMute, QT_TR_NOOP("Mute")},
      {u.actionExport, QT_TR_NOOP("Export…")},    {u.actionFullScreen, QT_TR_NOOP("Full Screen")},
      {u.actionCancelExport, QT_TR_NOOP("Cancel")}};
  for (const auto& [action, face] : faces) action->setIconText(tr(face));
  for (const auto& [button, action] : buttons) {
    const QString name = button->accessibleName();
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAccessibleName(name);  // the action's text has its mnemonic
  }
  // The usual other keys for the same commands (the keypad's, "=" for "+" without Shift).
  u.actionFaster->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal),
                                QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)});
  u.actionSlower->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)});
  u.actionZoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  // The commands work in full screen too, where the menu bar is hidden.
  addActions(findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly));
  auto* leave = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(leave, &QShortcut::activated, this, [this] {
    if (fullScreen_) setFullScreen(false);
  });

  connect(u.actionPlay, &QAction::triggered, this, [this] {
    if (!player_->active()) {
      if (!recordings_.empty()) player_->playAt(ui_->timeline->position() >= 0 ? ui_->timeline->position()
                                                                                 : recordings_.front().startMs, true);
      return;
    }
    player_->setPlaying(!player_->playing());
  });
  connect(u.actionBack, &QAction::triggered, this, [this] { player_->skip(-kSkipMs); });
  connect(u.actionForward, &QAction::triggered, this, [this] { player_->skip(kSkipMs); });
  connect(u.actionPreviousPicture, &QAction::triggered, this, [this] { player_->step(-1); });
  connect(u.actionNextPicture, &QAction::triggered, this, [this] { player_->step(1); });
  connect(u.actionFirst, &QAction::triggered, this, [this] { player_->toStart(); });
  connect(u.actionLast, &QAction::triggered, this, [this] { player_->toEnd(); });
  connect(u.actionFaster, &QAction::triggered, player_.get(), &RecordingPlayer::faster);
  connect(u.actionSlower, &QAction::triggered, player_.get(), &RecordingPlayer::slower);
  connect(u.actionMute, &QAction::toggled, player_.get(), &RecordingPlayer::setMuted);
  connect(u.volumeSlider, &QSlider::valueChanged, this, [this](int v) { player_->setVolume(float(v) / 100.0f); });
  connect(u.actionMarkStart, &QAction::triggered, this, [this] {
    ui_->timeline->setMarks(player_->position(), ui_->timeline->markTo());
  });
  connect(u.actionMarkEnd, &QAction::triggered, this, [this] {
    ui_->timeline->setMarks(ui_->timeline->markFrom(), player_->position());
  });
  connect(u.actionClearMarks, &QAction::triggered, this, [this] { ui_->timeline->setMarks(-1, -1); });
  connect(u.actionExport, &QAction::triggered, this, &RecordingsWindow::onExport);
  connect(u.actionCancelExport, &QAction::triggered, export_.get(), &ClipExport::cancel);
  connect(u.actionFullScreen, &QAction::toggled, this, &RecordingsWindow::setFullScreen);
  connect(u.actionZoomIn, &QAction::triggered, u.timeline, &RecordingTimeline::zoomIn);
  connect(u.actionZoomOut, &QAction::triggered, u.timeline, &RecordingTimeline::zoomOut);
  connect(u.actionPreviousDay, &QAction::triggered, this, [this] { chooseDay(ui_->dayEdit->date().addDays(-1)); });
  connect(u.actionNextDay, &QAction::triggered, this, [this] { chooseDay(ui_->dayEdit->date().addDays(1)); });
  connect(u.actionOpenFolder, &QAction::triggered, this, [this] {
    QDesktopServices::openUrl(QUrl::fromLocalFile(catalog_->folder()));
  });
  connect(u.actionClose, &QAction::triggered, this, &QWidget::close);

  connect(u.cameraList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const QString camera = item->data(Qt::UserRole).toString();
    if (camera == camera_) return;
    camera_ = camera;
    showCamera();
  });
  connect(u.dayEdit, &QDateEdit::dateChanged, this, [this] { showDay(); });
  connect(u.timeline, &RecordingTimeline::timeClicked, this, &RecordingsWindow::playAt);
  connect(catalog_.get(), &RecordingCatalog::changed, this, &RecordingsWindow::onCatalogChanged);
  connect(motionLog_.get(), &MotionLogReader::read, this, &RecordingsWindow::onMotion);
  connect(player_.get(), &RecordingPlayer::positionChanged, this, &RecordingsWindow::onPosition);
  connect(player_.get(), &RecordingPlayer::stateChanged, this, &RecordingsWindow::onPlayerState);
  connect(player_.get(), &RecordingPlayer::problem, this, &RecordingsWindow::say);
  connect(export_.get(), &ClipExport::progress, this,
          [this](double f) { ui_->exportProgress->setValue(int(f * 1000)); });
  connect(export_.get(), &ClipExport::finished, this, &RecordingsWindow::onExportFinished);
}

void RecordingsWindow::showFor(const QString& cameraName) {
  if (!cameraName.isNull()) {
    wantedCamera_ = cameraPartOf(cameraName);
    if (catalog_->cameras().contains(wantedCamera_)) chooseCamera(wantedCamera_);
  }
  catalog_->setFolder(options_.folder ? options_.folder() : Common::getDirectoryPath());
  show();
  raise();
  activateWindow();
}

void RecordingsWindow::chooseCamera(const QString& camera) {
  for (int i = 0; i < ui_->cameraList->count(); ++i)
    if (ui_->cameraList->item(i)->data(Qt::UserRole).toString() == camera) ui_->cameraList->setCurrentRow(i);
}

void RecordingsWindow::chooseDay(QDate day) { ui_->dayEdit->setDate(day); }

void RecordingsWindow::playAt(qint64 wallMs) {
  ui_->message->hide();
  player_->playAt(wallMs, true);
}

void RecordingsWindow::onCatalogChanged() {
  const QStringList cameras = catalog_->cameras();
  QStringList listed;
  for (int i = 0; i < ui_->cameraList->count(); ++i) listed << ui_->cameraList->item(i)->data(Qt::UserRole).toString();
  if (listed != cameras) {
    const QSignalBlocker quiet(ui_->cameraList);
    ui_->cameraList->clear();
    for (const QString& camera : cameras) {
      auto* item = new QListWidgetItem(cameraTitle(camera), ui_->cameraList);
      item->setData(Qt::UserRole, camera);
      item->setToolTip(tr("Recordings of %1").arg(cameraTitle(camera)));
    }
  }
  QString wanted = !wantedCamera_.isNull() && cameras.contains(wantedCamera_) ? wantedCamera_ : camera_;
  if (!cameras.contains(wanted)) wanted = cameras.isEmpty() ? QString() : cameras.front();
  if (cameras.contains(wantedCamera_)) wantedCamera_.clear();
  {
    const QSignalBlocker quiet(ui_->cameraList);
    for (int i = 0; i < ui_->cameraList->count(); ++i)
      if (ui_->cameraList->item(i)->data(Qt::UserRole).toString() == wanted) ui_->cameraList->setCurrentRow(i);
  }
  if (wanted != camera_ || cameras.isEmpty()) {
    camera_ = wanted;
    showCamera();
  } else {
    recordings_ = catalog_->recordingsOf(camera_);
    player_->setRecordings(recordings_);
    ui_->timeline->setRecordings(recordings_);
  }
  showFolderStatus();
}

void RecordingsWindow::showCamera() {
  recordings_ = camera_.isNull() ? std::vector<Recording>{} : catalog_->recordingsOf(camera_);
  player_->setRecordings(recordings_);
  // A day on which the camera recorded: the shown one if it did, else its latest.
  const QDate shown = ui_->dayEdit->date();
  bool recordedThatDay = false;
  qint64 latest = -1;
  for (const Recording& r : recordings_) {
    if (r.startMs < 0) continue;
    latest = std::max(latest, r.startMs);
    recordedThatDay = recordedThatDay || QDateTime::fromMSecsSinceEpoch(r.startMs).date() == shown ||
                      QDateTime::fromMSecsSinceEpoch(r.endMs()).date() == shown;
  }
  if (!recordedThatDay && latest >= 0 && QDateTime::fromMSecsSinceEpoch(latest).date() != shown) {
    chooseDay(QDateTime::fromMSecsSinceEpoch(latest).date());  // shows the day
    return;
  }
  showDay();
}

void RecordingsWindow::showDay() {
  ui_->timeline->setDay(ui_->dayEdit->date());
  ui_->timeline->setRecordings(recordings_);
  ui_->timeline->setMotionEvents({});
  askMotion();
  onPlayerState();
}

void RecordingsWindow::askMotion() {
  MotionLogQuery query;
  query.positions = positionsOf(camera_);
  query.fromMs = ui_->timeline->dayStartMs();
  query.toMs = ui_->timeline->dayEndMs();
  motionLog_->request(query);
}

void RecordingsWindow::onMotion(const MotionLogRead& result) {
  motion_ = result;
  std::vector<qint64> times;
  times.reserve(result.events.size());
  for (const MotionEvent& e : result.events) times.push_back(e.atMs);
  ui_->timeline->setMotionEvents(std::move(times));
  showFolderStatus();
  emit motionRead(result);
}

void RecordingsWindow::onPosition(qint64 wallMs) {
  ui_->timeline->setPosition(wallMs);
  ui_->positionLabel->setText(wallMs < 0 ? QString() : RecordingTimeline::timeText(wallMs));
  if (wallMs >= 0) {
    const QDate day = QDateTime::fromMSecsSinceEpoch(wallMs).date();
    if (day != ui_->dayEdit->date()) chooseDay(day);  // played on past midnight
  }
}

void RecordingsWindow::onPlayerState() {
  Ui::RecordingsWindow& u = *ui_;
  u.actionPlay->setText(player_->playing() ? tr("&Pause") : tr("&Play"));
  u.actionPlay->setIconText(player_->playing() ? QStringLiteral("❚❚") : QStringLiteral("▶"));
  u.playButton->setAccessibleName(player_->playing() ? tr("Pause") : tr("Play"));
  u.speedLabel->setText(speedText(player_->speed()));
  u.speedLabel->setAccessibleDescription(tr("%1 times the recorded speed").arg(player_->speed()));
  const Recording* r = player_->current();
  if (!r) {
    u.recordingInfo->setText(recordings_.empty() ? tr("No recordings of this camera.")
                                                 : tr("Click the timeline to play from that moment."));
    return;
  }
  QStringList parts{displayText(r->fileName)};
  parts << tr("%1 to %2").arg(RecordingTimeline::timeText(r->startMs), RecordingTimeline::timeText(r->endMs()));
  if (r->width > 0) parts << tr("%1 × %2").arg(r->width).arg(r->height);
  parts << (r->audioCodec.isEmpty() ? r->videoCodec : tr("%1, %2").arg(r->videoCodec, r->audioCodec));
  parts << tr("%1 MB").arg(megabytes(r->size));
  if (r->alarm) parts << tr("alarm recording");
  if (r->growing) parts << tr("being recorded");
  u.recordingInfo->setText(parts.join(QStringLiteral("\n")));
}

void RecordingsWindow::showFolderStatus() {
  QStringList lines;
  switch (catalog_->folderState()) {
    case RecordingCatalog::FolderState::None: break;
    case RecordingCatalog::FolderState::Reading: lines << tr("Reading the recording folder…"); break;
    case RecordingCatalog::FolderState::Missing:
    case RecordingCatalog::FolderState::Unreadable: lines << catalog_->folderProblem(); break;
    case RecordingCatalog::FolderState::Ready: {
      const int all = int(catalog_->recordings().size());
      if (catalog_->pending() > 0)
        lines << tr("Reading %1 of %2 recordings…").arg(all - catalog_->pending()).arg(all);
      else
        lines << tr("%n recording(s) in %1", nullptr, all).arg(catalog_->folder());
      break;
    }
  }
  if (motion_.missing) {
    lines << tr("No motion log yet.");
  } else if (!motion_.problem.isEmpty()) {
    lines << tr("The motion log cannot be read: %1").arg(motion_.problem);
  } else {
    lines << tr("%n motion event(s) this day.", nullptr, int(motion_.events.size()));
    if (motion_.otherCameras > 0 || motion_.unparsed > 0)
      lines << tr("Skipped in the motion log: %1 line(s) of other cameras, %2 unreadable line(s).")
                   .arg(motion_.otherCameras)
                   .arg(motion_.unparsed);
    if (motion_.cut) lines << tr("The motion log is very long: only its newest part was read.");
  }
  ui_->folderStatus->setText(lines.join(QStringLiteral("\n")));
  // A folder that cannot be read is something the user can mend: said where it shows.
  const bool problem = catalog_->folderState() == RecordingCatalog::FolderState::Missing ||
                       catalog_->folderState() == RecordingCatalog::FolderState::Unreadable;
  if (problem && ui_->message->text() != catalog_->folderProblem()) say(catalog_->folderProblem());
}

void RecordingsWindow::say(const QString& text) {
  ui_->message->setText(text);
  ui_->message->setVisible(!text.isEmpty());
}

void RecordingsWindow::onExport() {
  const qint64 a = ui_->timeline->markFrom(), b = ui_->timeline->markTo();
  if (a < 0 || b < 0 || a == b) {
    say(tr("Mark the clip's start (I) and end (O) first."));
    return;
  }
  const std::vector<ClipPiece> pieces = piecesBetween(recordings_, a, b);
  if (pieces.empty()) {
    say(tr("There is no recording between the marks."));
    return;
  }
  const bool matroska = std::any_of(pieces.begin(), pieces.end(),
                                    [](const ClipPiece& p) { return p.path.endsWith(QLatin1String(".mkv")); });
  const QString extension = matroska ? QStringLiteral(".mkv") : QStringLiteral(".mpg");
  const QString suggested =
      QDir(catalog_->folder())
          .filePath(safeFileName(QStringLiteral("%1 %2").arg(
              camera_, QDateTime::fromMSecsSinceEpoch(std::min(a, b)).toString("yyyy-MM-dd HH.mm.ss"))) +
                    extension);
  // The dialog asks before a file is replaced.
  QString target = QFileDialog::getSaveFileName(
      this, tr("Export Clip"), suggested, matroska ? tr("Matroska video (*.mkv)") : tr("MPEG video (*.mpg)"));
  if (target.isEmpty()) return;
  bool replace = QFileInfo::exists(target);
  if (!target.endsWith(extension, Qt::CaseInsensitive)) {
    target += extension;
    replace = false;
    if (QFileInfo::exists(target) &&
        QMessageBox::question(this, tr("Export Clip"), tr("%1 exists already. Replace it?").arg(target)) !=
            QMessageBox::Yes)
      return;
    replace = QFileInfo::exists(target);
  }
  exportClip(target, replace);
}

void RecordingsWindow::exportClip(const QString& target, bool replace) {
  const qint64 a = ui_->timeline->markFrom(), b = ui_->timeline->markTo();
  std::vector<ClipPiece> pieces = piecesBetween(recordings_, a, b);
  const bool matroska = !target.endsWith(QLatin1String(".mpg"), Qt::CaseInsensitive);
  ui_->message->hide();
  if (!export_->start(std::move(pieces), target, matroska, replace)) {
    say(tr("An export is under way; cancel it first (Ctrl+Shift+E)."));
    return;
  }
  if (export_->running()) {
    ui_->exportProgress->setValue(0);
    ui_->exportProgress->show();
    ui_->cancelExportButton->show();
  }
}

void RecordingsWindow::onExportFinished(const ClipResult& result, const QString& target) {
  ui_->exportProgress->hide();
  ui_->cancelExportButton->hide();
  say(result.ok ? tr("The clip was saved as %1.").arg(target) : result.error);
}

void RecordingsWindow::setFullScreen(bool on) {
  fullScreen_ = on;
  const QSignalBlocker quiet(ui_->actionFullScreen);
  ui_->actionFullScreen->setChecked(on);
  for (QWidget* w : std::initializer_list<QWidget*>{ui_->sidePanel, ui_->timeline, ui_->menubar})
    w->setVisible(!on);
  for (QLayout* row : {static_cast<QLayout*>(ui_->controlRow)})
    for (int i = 0; i < row->count(); ++i)
      if (QWidget* w = row->itemAt(i)->widget()) w->setVisible(!on);
  if (on) {
    showFullScreen();
  } else {
    showNormal();
  }
}

void RecordingsWindow::closeEvent(QCloseEvent* event) {
  if (fullScreen_) setFullScreen(false);
  player_->setPlaying(false);
  QMainWindow::closeEvent(event);
}

}  // namespace gw
