// Creation, loading and showing of the wall window, its title and window events; what the
// wall's jobs report, and the commands that pair a job with the controls' states.
#include "wall/CamsViewController.h"

#include "media/Movie.h"
#include "platform/DisplayText.h"
#include "platform/DiagnosticLog.h"
#include "recording/lookback/RecordingsWindow.h"
#include "settings/Common.h"
#include "settings/WallSession.h"
#include "settings/WallSlots.h"
#include "ui_CamViewScreen.h"
#include "wall/CameraPlaceholderView.h"
#include "wall/ControlPanelController.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QApplication>

namespace gw {

CamsViewController::CamsViewController()
    : recording_([this](int n) { return descriptor(n); }),
      connections_([this](int n) { return descriptor(n); }),
      notifications_([this](int n) { return descriptor(n); }, DesktopNotifications::session(),
                     [this] { return isWallActive(); }),
      tour_(arrangement_, tourFacts()) {
  logLine(QStringLiteral("init is called_CamsViewController"));
  followJobs();
}

CamsViewController::~CamsViewController() {
  saveWindowPlace();
  finishRecordings();
  // Movies end their workers on their own; the views go with the window.
  for (auto& d : cameras_)
    if (d) d->setMovie(nullptr);
}

// What the tour goes by: the cameras of the wall's slots, and which keep their tiles.
CameraTour::Facts CamsViewController::tourFacts() {
  CameraTour::Facts facts;
  facts.cameras = [] {
    std::vector<int> held;
    for (int n = 1; n <= kWallSlots; ++n)
      if (!Common::getNameCamForIndex(n).isEmpty()) held.push_back(n);
    return held;
  };
  facts.stays = [this](int n) {
    const CameraDescriptor* d = descriptor(n);
    return d && d->camera() && (d->camera()->isRecordingCam() || d->camera()->isAlarmCam());
  };
  return facts;
}

// What the jobs report and the wall shows: the controls for the slot, the control panel.
void CamsViewController::followJobs() {
  connect(&connections_, &TileConnections::tileConnected, this, [this](int n) {
    enableRecordButtons();
    recording_.tileMovieChanged(n);  // motion in the picture follows the tile's movie
    refreshControlPanel();
    notifications_.follow(n);
  });
  connect(&connections_, &TileConnections::tileDisconnected, this, [this](int n) {
    enableConnectButtons();
    recording_.tileMovieChanged(n);
    refreshControlPanel();
    notifications_.unfollow(n);
  });
  connect(&recording_, &WallRecording::alarmRecordingStarted, &notifications_, &WallNotifications::motionAlarm);
  connect(&recording_, &WallRecording::recordingFailureTold, &notifications_, &WallNotifications::recordingFailed);
  connect(&connections_, &TileConnections::tileStateChanged, this, &CamsViewController::tileStateChanged);
  // A camera added, edited, moved or removed anywhere: its tile and the panel take its name now.
  connect(&connections_, &TileConnections::cameraWritten, this, [this](int n) {
    showCameraName(n);
    if (n == selectedCamIndex_) refreshControlPanel();
    emit tileStateChanged(n);
  });
  connect(&recording_, &WallRecording::recordingStateShown, this, [this](int n) {
    if (n == selectedCamIndex_) refreshControlPanel();
  });
  connect(&recording_, &WallRecording::motionSourceShown, this, [this](int n) {
    if (n == selectedCamIndex_ && controlPanel_ && controlPanel_->isVisible()) controlPanel_->showAlarmSource();
  });
  connect(&recording_, &WallRecording::recordingStarted, this, [this] { disableRecordMenu(); });
  connect(&recording_, &WallRecording::recordingStopped, this, [this] { enableRecordMenu(); });
  connect(&fullScreen_, &FullScreen::tileReturned, this, &CamsViewController::tileReturned);
  connect(&connections_, &TileConnections::tileStreamChanged, this, [this](int n) {
    recording_.tileMovieChanged(n);  // the tile now plays its other stream
    if (n == selectedCamIndex_) refreshControlPanel();
  });
  connect(&connections_, &TileConnections::streamTrouble, this, &CamsViewController::showStreamTrouble);
  connect(&arrangement_, &WallArrangement::changed, this, &CamsViewController::arrangementChanged);
  connect(&dragDrop_, &TileDragDrop::cameraDropped, this, &CamsViewController::cameraDropped);
  controls_.setRecordButtonsEnabledHook([this] { setVolumeToControl(); });
}

// Only stores the pointers; loadWindow puts the menus into the menu bar once, so this has to be
// called before the window is loaded.
void CamsViewController::setSharedMenus(QMenu* leading, QMenu* trailing) {
  sharedLeadingMenu_ = leading;
  sharedTrailingMenu_ = trailing;
}

QFrame* CamsViewController::displayBox() const { return ui_ ? ui_->displayBox : nullptr; }

CameraDescriptor* CamsViewController::descriptor(int slot) {
  if (slot < 1 || slot > kWallSlots) return nullptr;
  return cameras_[size_t(slot - 1)].get();
}

CameraDescriptor* CamsViewController::selectedDescriptor() { return descriptor(selectedCamIndex_); }

void CamsViewController::loadWindow() {
  if (window_) return;
  window_ = std::make_unique<CamViewWindow>(this);
  ui_ = std::make_unique<Ui::CamViewScreen>();
  ui_->setupUi(window_.get());
  if (sharedLeadingMenu_) ui_->menubar->insertMenu(ui_->menubar->actions().value(0), sharedLeadingMenu_);
  if (sharedTrailingMenu_) ui_->menubar->addMenu(sharedTrailingMenu_);
  recording_.setDialogParent(window_.get());
  restoreWindowPlace();
  wireActions();
  // The tiles follow the display box's size, whatever changed it (window, toolbars, layout).
  ui_->displayBox->installEventFilter(this);
  awakeFromNib();
}

bool CamsViewController::eventFilter(QObject* watched, QEvent* event) {
  // Resizes that arrive before all nine tiles exist are ignored; awakeFromNib does the first
  // layout itself. The event is passed on, so the box still handles it.
  if (ui_ && watched == ui_->displayBox && event->type() == QEvent::Resize && tilesBuilt_) setupDisplay();
  return QObject::eventFilter(watched, event);
}

void CamsViewController::awakeFromNib() {
  logLine(QStringLiteral("awake from nib is called_CamsViewController"));
  controlPanel_ = std::make_unique<ControlPanelController>();
  controlPanel_->setDelegate(this);
  for (int n = 1; n <= kWallSlots; ++n) {
    auto d = std::make_unique<CameraDescriptor>();
    auto* holder = new CameraPlaceholderView(ui_->displayBox);
    holder->setDelegate(d.get());
    holder->hide();
    auto* view = new QTPlayerViewSubclass(holder);
    view->setIsConnectedCam(false);
    view->setIsRecordingCam(false);
    view->setIsAlarmCam(false);
    view->setEventDelegate(this);
    view->setCamIndex(n);
    view->hide();
    dragDrop_.watch(view);
    d->setCamera(view);
    d->setPlaceHolder(holder);
    recording_.makeRecorder(n, d.get());
    cameras_[size_t(n - 1)] = std::move(d);
    showCameraName(n);
  }
  // Tab goes from the layout buttons to the selected tile, and on to the camera buttons.
  QWidget* before = ui_->btnSettings;
  for (auto& d : cameras_) {
    QWidget::setTabOrder(before, d->camera());
    before = d->camera();
  }
  QWidget::setTabOrder(before, ui_->btnConnect);
  tilesBuilt_ = true;
  selectedCamIndex_ = WallSession::selectedSlot().value_or(1);
  SetCameraWindowMode(arrangement_.layout());
  controls_.offerConnectAll();
  isToolBoxVisible_ = true;
  isControlPanelVisible_ = true;
  isMute_ = false;
  ui_->toolBoxMenu->setChecked(true);
  ui_->controlPanelMenu->setChecked(true);
  ui_->muteMenu->setChecked(false);
  ui_->cameraNamesMenu->setChecked(WallSession::cameraNamesShown());
  showCameraNames(WallSession::cameraNamesShown());
  ui_->notificationsMenu->setChecked(WallSession::desktopNotifications());
  disableAllButtons();
  selectCameraByIndex(selectedCamIndex_);
  SetScreenTitle();
  rearmAlarms();
}

void CamsViewController::showCameraName(int n) {
  CameraDescriptor* d = descriptor(n);
  if (!d || !d->camera()) return;
  const QString name = Common::getNameCamForIndex(n);
  // Shown on the tile and the control panel: without control or direction-override characters.
  d->setCameraName(name.isEmpty() ? tr("Undefined") : displayText(name));
  showTileToolTip(n, *d);
}

QString CamsViewController::statusTextForCamIndex(int n) const {
  if (n < 1 || n > kWallSlots) return tr("Not on the wall");
  const CameraDescriptor* d = cameras_[size_t(n - 1)].get();
  const QTPlayerViewSubclass* view = d ? d->camera() : nullptr;
  if (!view || !view->isConnectedCam()) return connections_.waitsForPassword(n) ? tr("Connecting…") : tr("Not connected");
  const Movie* movie = view->movie().get();
  if (!movie) return tr("Connecting…");  // the slot waits for its password from the keyring
  const QString text = MovieView::connectionText(*movie);
  if (!text.isEmpty()) return text;
  return movie->state() == MovieState::Playing ? tr("Online") : tr("Not connected");
}

void CamsViewController::windowDidLoad() {
  controlPanel_->showPanelForWindow(window_.get(), selectedDescriptor());
}

void CamsViewController::doShowCameraViewControllerWindow() {
  const bool firstShow = !window_;
  loadWindow();
  window_->show();
  if (firstShow) restoreShownState();
  if (firstShow) windowDidLoad();  // the panel is placed against the window as it is shown
  window_->raise();
  window_->activateWindow();
  // The keyboard starts on the selected tile, where the arrow keys move the selection.
  if (firstShow)
    if (CameraDescriptor* d = selectedDescriptor(); d && d->camera()) d->camera()->setFocus(Qt::OtherFocusReason);
  connections_.wallShown();  // cameras added before the wall was on the screen connect now
  emit windowShown();
}

void CamsViewController::SetScreenTitle() {
  if (!window_) return;
  // A missing company or product name counts as empty text, so the title always contains at least
  // the separating space.
  window_->setWindowTitle(Common::getCompanyName().value_or(QString()) + QLatin1Char(' ') +
                          Common::getProductName().value_or(QString()));
}

bool CamsViewController::isWallActive() const {
  const QWidget* active = QApplication::activeWindow();
  if (!window_ || !active || window_->isMinimized()) return false;
  return active == window_.get() || active == fullScreen_.window() ||
         (controlPanel_ && active == controlPanel_->panel());
}

void CamsViewController::onSettings() { emit cameraListRequested(); }

// One message at a time, not modal: the wall goes on showing what it can.
void CamsViewController::showStreamTrouble(int, const QString& text, const QString& detail) {
  ++streamAlertsShown_;
  if (streamAlert_) streamAlert_->close();
  auto* box = new QMessageBox(QMessageBox::Information, tr("Camera streams"), text, QMessageBox::Ok, window_.get());
  box->setTextFormat(Qt::PlainText);  // camera names are the user's text, not markup
  box->setInformativeText(detail);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->setAccessibleName(tr("Camera streams"));
  streamAlert_ = box;
  box->show();
}

// ---- Commands that pair a job with the controls ----------------------------------------------

void CamsViewController::ConnectAll() {
  connections_.connectAll();
  controls_.allConnected();
  selectCameraByIndex(selectedCamIndex_);
  refreshControlPanel();
}

void CamsViewController::disConnectAll() {
  connections_.disconnectAll();
  controls_.allDisconnected();
  refreshControlPanel();
}

void CamsViewController::startRecord(QObject* sender) {
  CameraDescriptor* d = selectedDescriptor();
  if (ui_ && sender != ui_->btnRecord && d && d->camera() && d->camera()->isRecordingCam()) return;
  startRecordForCamIndex(selectedCamIndex_);
}

void CamsViewController::startRecordAll() {
  for (int n = 1; n <= kWallSlots; ++n) startRecordForCamIndex(n);
  controls_.allRecording();
}

void CamsViewController::stopRecordCamByIndex(int n) {
  recording_.stopRecording(n);
  enableRecordMenu();
}

void CamsViewController::stopRecordAll() {
  for (int n = 1; n <= kWallSlots; ++n) stopRecordCamByIndex(n);
  controls_.allStopped();
}

void CamsViewController::finishRecordings() {
  if (tilesBuilt_) recording_.finishAll();
}

// The control panel's recording status says "Alarm" from the moment the alarm is on, whichever
// control switched it.
void CamsViewController::enableAlarmCamByIndex(int n) {
  if (!recording_.enableAlarm(n)) return;
  rememberAlarm(n, true);
  disableAlarmMenu();
  if (n == selectedCamIndex_) refreshControlPanel();
}

void CamsViewController::disableAlarmCamByIndex(int n) {
  if (!recording_.disableAlarm(n)) return;
  rememberAlarm(n, false);
  enableAlarmMenu();
  if (n == selectedCamIndex_) refreshControlPanel();
}

void CamsViewController::enableAlarmAll() {
  for (int n = 1; n <= kWallSlots; ++n) enableAlarmCamByIndex(n);
}

void CamsViewController::disableAlarmAll() {
  for (int n = 1; n <= kWallSlots; ++n) disableAlarmCamByIndex(n);
}

// ---- Window events ------------------------------------------------------------------------------

// Moving, resizing or miniaturising the wall takes the panel off the screen until the next
// click on a tile.
void CamsViewController::windowWillMove() {
  if (controlPanel_) controlPanel_->remove();
  windowPlaceChanged();
}
void CamsViewController::windowWillMiniaturize() {
  if (controlPanel_) controlPanel_->remove();
}
void CamsViewController::windowWillResize() {
  if (controlPanel_) controlPanel_->remove();
}

void CamsViewController::windowDidResize() {
  if (tilesBuilt_) setupDisplay();
  windowPlaceChanged();
}

void CamsViewController::windowWillClose() {
  saveWindowPlace();
  emit windowClosing();
  disConnectAll();
  QApplication::quit();
}

}  // namespace gw
