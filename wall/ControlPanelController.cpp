/*
 * Drives a floating tool panel that sits against the right edge of another window and acts on one
 * camera slot at a time. showPanelForWindow places the panel, stores the slot and runs
 * setupControls, which copies the tile's connection, recording and alarm state into the widgets.
 * Clicks go the other way: a handler passes the command to the delegate, and several then refresh
 * what is shown. Connection text is also kept current by a signal from the slot's movie. Commands
 * do nothing until a delegate is set, and placing_ marks the moves the panel makes to the window
 * itself.
 */
#include "wall/ControlPanelController.h"

#include "platform/Accessibility.h"
#include "platform/ResourceFolder.h"
#include "media/Movie.h"
#include "ui_ControlPanel.h"
#include "wall/CameraDescriptor.h"
#include "wall/IControlPanelDelegate.h"
#include "wall/PanelPlacement.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

namespace gw {

namespace {

// The recording status of a slot whose alarm is on, with why no motion events come, if so: an
// alarm without a motion source records nothing on motion, and says so while it does not record.
QString alarmStatusText(const QTPlayerViewSubclass& view) {
  const QString state = view.isRecordingCam() ? ControlPanelController::tr("Recording (alarm)")
                                               : ControlPanelController::tr("Alarm");
  // A missing motion source is checked before any alarm trouble, so the trouble text is not added
  // in that case. While recording, the text stays "Recording (alarm)"; otherwise it becomes
  // "Alarm: no motion source".
  if (!view.noMotionSource().isEmpty())
    return view.isRecordingCam() ? state : ControlPanelController::tr("Alarm: no motion source");
  // With a source, the trouble is appended to the state: a trouble text of "timeout" on an idle
  // alarm reads "Alarm: timeout".
  return view.alarmTrouble().isEmpty() ? state : state + QStringLiteral(": ") + view.alarmTrouble();
}

}  // namespace

// The panel is a top-level widget without a Qt parent, so panel_ owns it and, through it, the
// child widgets that setupUi creates. ui_ holds only pointers to them.
ControlPanelController::ControlPanelController()
    : panel_(std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint)),
      ui_(std::make_unique<Ui::ControlPanel>()) {
  ui_->setupUi(panel_.get());
  auto& u = *ui_;
  exposeStatusText(u.activeViewValue, tr("Selected camera"));
  exposeStatusText(u.statusLabel, tr("Connection status"));
  exposeStatusText(u.recordStatusLablel, tr("Recording status"));
  exposeStatusText(u.streamStatusLabel, tr("Stream status"));
  u.recordStatusLablel->setWordWrap(true);  // an alarm without motion events says why
  // The order fixes the segment numbers: Record is 0 and Stop is 1. setupControls and onRecord
  // rely on these numbers.
  u.recordMenu->setSegments({tr("&Record"), tr("Sto&p")},
                            {tr("Start recording (or the motion alarm in motion mode)"), tr("Stop recording")});
  connect(u.playButton, &QPushButton::clicked, this, &ControlPanelController::onPlay);
  connect(u.stopButton, &QPushButton::clicked, this, &ControlPanelController::onStop);
  connect(u.recordMenu, &SegmentedControl::segmentClicked, this, &ControlPanelController::onRecord);
  // Connected to clicked rather than toggled, because setupControls sets both boxes with
  // setChecked; that emits toggled but not clicked, so refreshing the panel does not run the
  // handler.
  connect(u.recordAllCheckbox, &QCheckBox::clicked, this, [this] { onChangeRecordType(ui_->recordAllCheckbox); });
  connect(u.recordMotionCheckbox, &QCheckBox::clicked, this, [this] { onChangeRecordType(ui_->recordMotionCheckbox); });
  connect(u.volumeSlider, &QSlider::valueChanged, this, &ControlPanelController::onSetVolume);
  connect(u.snapshotButton, &QPushButton::clicked, this, &ControlPanelController::onSnapshot);
  connect(u.fullscreenButton, &QPushButton::clicked, this, &ControlPanelController::onFullScreen);
  connect(u.showOneButton, &QPushButton::clicked, this, &ControlPanelController::showOneCam);
  connect(u.showFourButton, &QPushButton::clicked, this, &ControlPanelController::showFourCams);
  connect(u.showNineButton, &QPushButton::clicked, this, &ControlPanelController::showNineCams);
  connect(u.openButton, &QPushButton::clicked, this, &ControlPanelController::onOpen);
  connect(u.settingsButton, &QPushButton::clicked, this, &ControlPanelController::onRecordSettings);
  connect(u.connectAllButton, &QPushButton::clicked, this, &ControlPanelController::onConnectAll);
  connect(u.hideButton, &QPushButton::clicked, this, &ControlPanelController::onHide);
  setLayoutImages("1_regular_new.png", "4_regular_new.png", "9_regular_new.png");
  // The width has to be settled before the first show, since
  // calculateOriginAccordingToParentWindowRect reads it while the panel is still hidden.
  panel_->setFixedWidth(260);
  panel_->hide();
}

// Defined here because the header only forward-declares Ui::ControlPanel, and unique_ptr needs the
// complete type to delete it.
ControlPanelController::~ControlPanelController() = default;

void ControlPanelController::showPanelForWindow(QWidget* parentWindow, CameraDescriptor* camera) {
  _parentWindow = parentWindow;
  if (parentWindow) {
    const QRect frame = parentWindow->frameGeometry();
    // Frame origin and content size are mixed on purpose: QWidget::move takes the frame's corner
    // and resize takes the content size, so hide() can pass both back unchanged. The rectangle is
    // taken before the placing below can move the window.
    oldParentRect_ = QRect(frame.topLeft(), parentWindow->geometry().size());  // the title bar is not content
    // Placing happens only when the panel goes from hidden to shown. Choosing another slot while
    // it is open just swaps the camera and refreshes the controls.
    if (!isVisible_) {
      isVisible_ = true;
      panel_->move(calculateOriginAccordingToParentWindowRect(frame, parentWindow));
      panel_->show();
      panel_->raise();
    }
  }
  // The camera is borrowed, not owned. With a null one, setupControls returns at once and the
  // widgets keep their previous contents.
  currentCamera_ = camera;
  setupControls();
}

QPoint ControlPanelController::calculateOriginAccordingToParentWindowRect(const QRect& frame, QWidget* parent) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int screenWidth = screen ? screen->geometry().width() : frame.x() + frame.width();
  // The width of the window's side borders, which placePanel needs to turn a frame width into a
  // content width.
  const int extraWidth = parent->frameGeometry().width() - parent->geometry().width();
  const PanelPlacement place = placePanel(screenWidth, frame, extraWidth, panel_->frameGeometry().width());
  // parentX is set only when the window has to give way. parentContentWidth is then read without a
  // check, so placePanel must fill both together.
  if (place.parentX) {
    placing_ = true;  // these moves are ours, not the user's
    parent->move(*place.parentX, parent->frameGeometry().y());
    parent->resize(*place.parentContentWidth, parent->geometry().height());
    placing_ = false;
  }
  // The frame is read again because the window may just have moved. A frame at x 100 and 1000 wide
  // puts the panel at x 1100, the first column past the window.
  const QRect f = parent->frameGeometry();  // as the window really is now
  return QPoint(f.x() + f.width(), f.y());
}

// Takes the panel away but leaves the window where it is, unlike hide(). Calls that arrive while
// the panel itself moves the window are ignored, or placing the panel would dismiss it.
void ControlPanelController::remove() {
  if (placing_) return;
  isVisible_ = false;
  panel_->hide();
}

// Puts the window back to oldParentRect_ before hiding the panel, undoing a shift or narrowing
// made to fit the panel in.
void ControlPanelController::hide() {
  isVisible_ = false;
  if (_parentWindow) {
    placing_ = true;
    _parentWindow->move(oldParentRect_.topLeft());
    _parentWindow->resize(oldParentRect_.size());
    placing_ = false;
  }
  panel_->hide();
}

void ControlPanelController::setConnectedControls(bool connected) {
  auto& u = *ui_;
  u.playButton->setEnabled(!connected);
  for (QWidget* w : std::initializer_list<QWidget*>{u.stopButton, u.recordMenu, u.volumeSlider, u.snapshotButton})
    w->setEnabled(connected);
  // Must be set before the call below, which reads it to choose the movie and the text.
  connectedShown_ = connected;
  showConnectionState();
}

void ControlPanelController::showConnectionState() {
  QTPlayerViewSubclass* view = currentCamera_ ? currentCamera_->camera() : nullptr;
  Movie* movie = view && connectedShown_ ? view->movie().get() : nullptr;
  // The signal is reconnected only when the movie changes, so repeated calls do not stack up
  // connections. watchedMovie_ turns null when its movie is destroyed, so a new movie at the same
  // address is still seen as a change.
  if (movie != watchedMovie_.data()) {
    disconnect(movieStateConnection_);
    watchedMovie_ = movie;
    if (movie) movieStateConnection_ = connect(movie, &Movie::stateChanged, this, [this] { showConnectionState(); });
  }
  QString text;
  if (!connectedShown_) {
    text = tr("No camera is connected");
  } else if (!movie) {
    text = tr("Connecting…");  // the slot waits for its password from the keyring
  } else {
    // A text from the movie, such as a failure, wins; only when it is empty does the playing state
    // decide.
    text = MovieView::connectionText(*movie);
    if (text.isEmpty())
      text = movie->state() == MovieState::Playing ? tr("Camera is connected") : tr("No camera is connected");
  }
  ui_->statusLabel->setText(text);
  // Which stream the tile shows and what follows for its sound (the tile's tooltip says the first).
  QString stream = view && connectedShown_ ? view->streamText() : QString();
  if (view && connectedShown_ && !view->soundNote().isEmpty())
    stream += (stream.isEmpty() ? QString() : QStringLiteral("\n")) + view->soundNote();
  ui_->streamStatusLabel->setText(stream);
  ui_->streamStatusLabel->setVisible(!stream.isEmpty());
}

void ControlPanelController::setLayoutImages(const char* one, const char* four, const char* nine) {
  auto set = [](QPushButton* b, const char* image) {
    b->setIcon(QIcon(resourcePath(QString::fromLatin1(image))));
    // The file name is kept as a property because the icon alone does not say which image it
    // shows.
    b->setProperty("imageName", QString::fromLatin1(image));
  };
  set(ui_->showOneButton, one);
  set(ui_->showFourButton, four);
  set(ui_->showNineButton, nine);
}

void ControlPanelController::setupControls() {
  if (!currentCamera_ || !currentCamera_->camera()) return;
  auto& u = *ui_;
  QTPlayerViewSubclass* view = currentCamera_->camera();
  u.activeViewValue->setText(QString::asprintf("%i: ", view->camIndex()) + currentCamera_->cameraName());
  // Takes the state from the tile, so it also corrects what onPlay or onStop showed by assumption.
  setConnectedControls(view->isConnectedCam());
  const bool recording = view->isRecordingCam();
  // In motion mode the Record segment stands for the armed alarm, as the user's click left it.
  u.recordMenu->setSelectedSegment(recording || view->isAlarmCam() ? 0 : 1);
  u.recordStatusLablel->setText(recording ? tr("Recording") : tr("Not recording"));
  if (view->isAlarmCam()) {
    u.recordStatusLablel->setText(alarmStatusText(*view));
    u.recordMotionCheckbox->setChecked(true);
    u.recordAllCheckbox->setChecked(false);
  } else {
    u.recordMotionCheckbox->setChecked(false);
    u.recordAllCheckbox->setChecked(true);
  }
  // Comes after the status text is set, since a failure has to replace it.
  showRecordingFailure();
  if (!delegate_) return;
  switch (delegate_->getDisplayMode()) {
    case WallLayout::One: setLayoutImages("1_active_new.png", "4_regular_new.png", "9_regular_new.png"); break;
    case WallLayout::Four: setLayoutImages("1_regular_new.png", "4_active_new.png", "9_regular_new.png"); break;
    case WallLayout::Nine: setLayoutImages("1_regular_new.png", "4_regular_new.png", "9_active_new.png"); break;
    default: setLayoutImages("1_regular_new.png", "4_regular_new.png", "9_regular_new.png"); break;  // the View menu's others
  }
}

void ControlPanelController::showRecordingFailure() {
  auto& u = *ui_;
  QTPlayerViewSubclass* view = currentCamera_ ? currentCamera_->camera() : nullptr;
  const bool failed = view && view->isRecordingCam() && !view->recordingFailure().isEmpty();
  // Only a failure writes the label; otherwise the caller's text stays. Callers therefore set the
  // normal status first.
  if (failed) u.recordStatusLablel->setText(tr("Recording failed"));
  QString tip = failed ? view->recordingFailure() : tr("What the camera's recording is doing");
  // The alarm's source, or why it has none, in the status's tooltip; the status line says the
  // lack of one (alarmStatusText).
  if (view && view->isAlarmCam() && !view->noMotionSource().isEmpty())
    tip += QLatin1Char('\n') + tr("No motion source: %1").arg(view->noMotionSource());
  else if (view && view->isAlarmCam() && !view->motionSource().isEmpty())
    tip += QLatin1Char('\n') + tr("Motion from: %1").arg(view->motionSource());
  u.recordStatusLablel->setToolTip(tip);
}

void ControlPanelController::showAlarmSource() {
  QTPlayerViewSubclass* view = currentCamera_ ? currentCamera_->camera() : nullptr;
  // This overwrites a failure message too, so showRecordingFailure runs again afterwards to put it
  // back.
  if (view && view->isAlarmCam()) ui_->recordStatusLablel->setText(alarmStatusText(*view));
  showRecordingFailure();
}

void ControlPanelController::onPlay() {
  if (!delegate_) return;
  // The controls switch over only when the delegate reports that the start was accepted.
  if (delegate_->onPlay()) setConnectedControls(true);
}

void ControlPanelController::onStop() {
  if (!delegate_) return;
  delegate_->onStop();
  setConnectedControls(false);
}

void ControlPanelController::onRecord() {
  if (!delegate_ || !currentCamera_ || !currentCamera_->camera() || !currentCamera_->camera()->isConnectedCam())
    return;
  auto& u = *ui_;
  const int segment = u.recordMenu->selectedSegment();
  QTPlayerViewSubclass* view = currentCamera_->camera();
  // The checked box picks the mode: continuous recording here, the motion alarm below.
  if (u.recordAllCheckbox->isChecked()) {
    if (segment != 0) {
      delegate_->onStopRecord();
      u.recordStatusLablel->setText(tr("Not recording"));
    } else {
      delegate_->onRecord();
      u.recordStatusLablel->setText(tr("Recording"));
      showRecordingFailure();  // a start that fails at once says so
    }
  } else if (u.recordMotionCheckbox->isChecked()) {
    if (segment != 0) {
      delegate_->onStopAlarm();
      // Asked after the alarm is off, so a recording that stopping the alarm has already ended is
      // not stopped twice.
      if (view->isRecordingCam()) delegate_->onStopRecord();
      u.recordStatusLablel->setText(tr("Not recording"));
    } else {
      delegate_->onAlarm();
      u.recordStatusLablel->setText(alarmStatusText(*view));
      showRecordingFailure();  // an alarm without a motion source says so at once
    }
  }
}

void ControlPanelController::onChangeRecordType(QObject* sender) {
  QCheckBox* box = qobject_cast<QCheckBox*>(sender);
  QCheckBox* other = box == ui_->recordAllCheckbox      ? ui_->recordMotionCheckbox
                     : box == ui_->recordMotionCheckbox ? ui_->recordAllCheckbox
                                                        : nullptr;
  // Also covers a null or foreign sender: it matches neither box, so other is null and box is
  // never dereferenced.
  if (!other) return;
  if (box->isChecked())
    other->setChecked(false);
  else
    box->setChecked(true);  // exactly one stays on
}

void ControlPanelController::onSetVolume() {
  if (delegate_) delegate_->onSetVolume(float(ui_->volumeSlider->value()) / 100.0f);
}

// Defines a method that passes the action to the delegate. With refresh true the panel is read
// anew afterwards, for commands that can change the layout or the slot's connection.
#define GW_FORWARD(action, call, refresh) \
  void ControlPanelController::action() { \
    if (!delegate_) return;              \
    delegate_->call();                   \
    if (refresh) setupControls();        \
  }
GW_FORWARD(showOneCam, showOneCam, true)
GW_FORWARD(showFourCams, showFourCams, true)
GW_FORWARD(showNineCams, showNineCams, true)
GW_FORWARD(onConnectAll, onConnectAll, true)
GW_FORWARD(onDisconnectAll, onDisconnectAll, true)
GW_FORWARD(onSnapshot, onSnapshot, false)
GW_FORWARD(onFullScreen, onFullScreen, false)
GW_FORWARD(onOpen, onOpen, false)
GW_FORWARD(onRecordSettings, onSettings, false)
#undef GW_FORWARD

}  // namespace gw
