// Wiring of the window's buttons and menu items to the wall and its jobs, the two control
// groups, and the control panel beside the window.
#include "wall/CamsViewController.h"

#include "recording/lookback/RecordingsWindow.h"
#include "settings/Common.h"
#include "settings/WallSession.h"
#include "ui_CamViewScreen.h"
#include "wall/ButtonImage.h"
#include "wall/ControlPanelController.h"
#include "wall/QTPlayerViewSubclass.h"
#include "wall/TileZoomCommands.h"

namespace gw {

// Connects the window's buttons and menu items to the wall's methods, sets their first images and
// keeps check marks and visibility in step with the wall's own flags. It needs ui_ to exist, and
// hands the recording, alarm and control-state parts to wireRecordingActions, wireAlarmActions and
// bindControls. A show or hide command flips its flag first and then derives both the check mark
// and the widgets from it. The order of connections matters: Qt calls slots in the order they were
// connected, so syncCheckMark, connected last, sees the state the command has left.
void CamsViewController::wireActions() {
  auto& u = *ui_;
  connect(u.btnView1, &QPushButton::clicked, this, &CamsViewController::showOnePlayer);
  connect(u.btnView4, &QPushButton::clicked, this, &CamsViewController::showFourPlayers);
  connect(u.btnView9, &QPushButton::clicked, this, &CamsViewController::showNinePlayers);
  connect(u.menuView1, &QAction::triggered, this, &CamsViewController::showOnePlayer);
  connect(u.menuView4, &QAction::triggered, this, &CamsViewController::showFourPlayers);
  connect(u.menuView9, &QAction::triggered, this, &CamsViewController::showNinePlayers);
  connect(u.btnSnapShot, &QPushButton::clicked, this, &CamsViewController::showSnapShotView);
  connect(u.snapShotMenu, &QAction::triggered, this, &CamsViewController::showSnapShotView);
  // The toolbox's settings button opens the recording settings; the camera list is reached
  // from the control panel.
  connect(u.btnSettings, &QPushButton::clicked, this, &CamsViewController::showRecordConfig);
  connect(u.recordingSettingsMenu, &QAction::triggered, this, &CamsViewController::showRecordConfig);
  u.btnSettings->setToolTip(tr("Recording settings: folder, file size and alarm time (Ctrl+,)"));
  u.btnSettings->setAccessibleName(tr("Recording settings"));
  windows_.setButtons(u.btnSnapShot, u.btnSettings);
  connect(u.btnConnect, &QPushButton::clicked, this, &CamsViewController::Connect);
  connect(u.connectMenu, &QAction::triggered, this, &CamsViewController::Connect);
  connect(u.btnStop, &QPushButton::clicked, this, &CamsViewController::disConnect);
  connect(u.disConnectMenu, &QAction::triggered, this, &CamsViewController::disConnect);
  connect(u.connectAllMenu, &QAction::triggered, this, &CamsViewController::ConnectAll);
  connect(u.disConnectAllMenu, &QAction::triggered, this, &CamsViewController::disConnectAll);
  // qOverload<> picks the toggleFullScreen without arguments, which takes the selected slot; the
  // other overload wants a view.
  connect(u.btnFullScreen, &QPushButton::clicked, this, qOverload<>(&CamsViewController::toggleFullScreen));
  connect(u.fullScreenMenu, &QAction::triggered, this, &CamsViewController::onFullScreen);
  // valueChanged also fires when code moves the slider, not just when the user drags it, unless
  // its signals are blocked.
  connect(u.volumeSlider, &QSlider::valueChanged, this, &CamsViewController::setVolume);
  connect(u.muteMenu, &QAction::triggered, this, &CamsViewController::mute);
  connect(u.toolBoxMenu, &QAction::triggered, this, &CamsViewController::visibleToolbox);
  connect(u.controlPanelMenu, &QAction::triggered, this, &CamsViewController::visibleControlPanel);
  // toggled, unlike triggered, also fires when setChecked changes the mark from code, so the tiles
  // follow the mark either way.
  connect(u.cameraNamesMenu, &QAction::toggled, this, &CamsViewController::showCameraNames);
  connect(u.notificationsMenu, &QAction::toggled, this, [](bool on) { WallSession::setDesktopNotifications(on); });
  // The lambda looks the tile up each time it is called, so a later change of selection needs no
  // rewiring. A full-screen tile comes before the selected one, and the result is null when the
  // selected slot has no descriptor or camera.
  zoomCommands_ = new TileZoomCommands(u.menuViewGroup, [this]() -> QTPlayerViewSubclass* {
    if (isFullScreen()) return fullScreen_.view();
    CameraDescriptor* d = selectedDescriptor();
    return d ? d->camera() : nullptr;
  }, this);
  fullScreen_.setCommands(zoomCommands_->actions());
  wireRecordingActions();
  wireAlarmActions();
  addArrangementMenus();
  bindControls();
  // Checkable items show the state the wall keeps; the wall sets the mark itself.
  for (QAction* a : {u.menuView1, u.menuView4, u.menuView9, u.toolBoxMenu, u.controlPanelMenu, u.muteMenu})
    connect(a, &QAction::triggered, a, [this, a] { syncCheckMark(a); });
  // Starting images. showLayoutControls puts the "_Clicked" one on the current layout's button.
  setButtonImage(u.btnView1, "1_regular.png");
  setButtonImage(u.btnView4, "4_regular.png");
  setButtonImage(u.btnView9, "9_regular.png");
  setButtonImage(u.btnOpenFinder, "folder_regular.png");
  setButtonImage(u.btnSettings, "settings_regular.png");
  setButtonImage(u.btnStop, "stop_regular.png");
  setButtonImage(u.btnSnapShot, "snapshot_regular.png");
  setButtonImage(u.btnFullScreen, "fullscreen_regular.png");
  u.quietImage->setPixmap(QPixmap(resourceImage("quiet.png")));
  u.loudImage->setPixmap(QPixmap(resourceImage("loud.png")));
  u.embossImage->setPixmap(QPixmap(resourceImage("emboss.png")));
}

void CamsViewController::wireRecordingActions() {
  auto& u = *ui_;
  // The lambdas tell startRecord which control was used: it ignores the menu item while the slot
  // is recording, but not the button.
  connect(u.btnRecord, &QPushButton::clicked, this, [this] { startRecord(ui_->btnRecord); });
  connect(u.recordMenu, &QAction::triggered, this, [this] { startRecord(ui_->recordMenu); });
  connect(u.stopRecordMenu, &QAction::triggered, this, &CamsViewController::stopRecord);
  connect(u.recordAllMenu, &QAction::triggered, this, &CamsViewController::startRecordAll);
  connect(u.stopRecordAllMenu, &QAction::triggered, this, &CamsViewController::stopRecordAll);
  connect(u.btnOpenFinder, &QPushButton::clicked, this, &CamsViewController::showRecordings);
  connect(u.recordingsMenu, &QAction::triggered, this, &CamsViewController::showRecordings);
  connect(u.openFinderMenu, &QAction::triggered, this, &CamsViewController::openPathInFinder);
}

void CamsViewController::showRecordings() {
  // Made at the first request and reused afterwards. The camera name is passed again at every
  // call, so the window follows the current selection.
  if (!recordingsWindow_) recordingsWindow_ = std::make_unique<RecordingsWindow>();
  recordingsWindow_->showFor(Common::getNameCamForIndex(selectedCamIndex_));
}

void CamsViewController::wireAlarmActions() {
  auto& u = *ui_;
  connect(u.enableAlarmMenu, &QAction::triggered, this, &CamsViewController::enableAlarm);
  connect(u.disableAlarmMenu, &QAction::triggered, this, &CamsViewController::disableAlarm);
  connect(u.enableAlarmAllMenu, &QAction::triggered, this, &CamsViewController::enableAlarmAll);
  connect(u.disableAlarmAllMenu, &QAction::triggered, this, &CamsViewController::disableAlarmAll);
  // The alarm button switches the selected slot's alarm on, or off when it is on.
  connect(u.btnAlarm, &QPushButton::clicked, this, [this] {
    // The alarm state is read from the tile at the moment of the click, not from the button's
    // image. Without a selected camera the click goes to enableAlarm.
    CameraDescriptor* d = selectedDescriptor();
    if (d && d->camera() && d->camera()->isAlarmCam())
      disableAlarm();
    else
      enableAlarm();
  });
}

// The controls whose state follows the selected slot and the connections.
void CamsViewController::bindControls() {
  auto& u = *ui_;
  using C = ControlState::Control;
  // Widgets and menu actions have QObject as their common base, so one table can hold both. A
  // control missing here is unknown to controls_ under its identifier.
  const std::pair<C, QObject*> bindings[] = {
      {C::Connect, u.btnConnect},
      {C::ConnectMenu, u.connectMenu},
      {C::Stop, u.btnStop},
      {C::DisConnectMenu, u.disConnectMenu},
      {C::Record, u.btnRecord},
      {C::RecordMenu, u.recordMenu},
      {C::StopRecordMenu, u.stopRecordMenu},
      {C::RecordAllMenu, u.recordAllMenu},
      {C::StopRecordAllMenu, u.stopRecordAllMenu},
      {C::ConnectAllMenu, u.connectAllMenu},
      {C::DisConnectAllMenu, u.disConnectAllMenu},
      {C::VolumeSlider, u.volumeSlider},
      {C::SnapShot, u.btnSnapShot},
      {C::SnapShotMenu, u.snapShotMenu},
      {C::Alarm, u.btnAlarm},
      {C::EnableAlarmMenu, u.enableAlarmMenu},
      {C::DisableAlarmMenu, u.disableAlarmMenu},
      {C::EnableAlarmAllMenu, u.enableAlarmAllMenu},
      {C::DisableAlarmAllMenu, u.disableAlarmAllMenu},
  };
  for (const auto& [control, widget] : bindings) controls_.bind(control, widget);
}

void CamsViewController::showCameraNames(bool shown) {
  // Stored before the ui_ check, so the choice is kept even when there is no window to show it.
  WallSession::setCameraNamesShown(shown);
  // setChecked emits toggled, which calls this method again. The inner call finds the mark already
  // equal to shown, so it does not set it again, and the recursion ends after one level.
  if (ui_ && ui_->cameraNamesMenu->isChecked() != shown) ui_->cameraNamesMenu->setChecked(shown);
  for (auto& d : cameras_)
    if (d && d->camera()) d->camera()->setNameShown(shown);
}

// Qt flips a checkable item's mark by itself on a click, before triggered is emitted. This sets
// the mark from the wall's state instead: if isMute_ is false after the command, the mute item
// ends unchecked whatever the click did. setChecked does not emit triggered, so this does not
// start the command again.
void CamsViewController::syncCheckMark(QAction* a) {
  auto& u = *ui_;
  for (const auto& [layout, item] : layoutMenuItems_)
    if (a == item) return a->setChecked(arrangement_.layout() == layout);
  if (a == u.toolBoxMenu) a->setChecked(isToolBoxVisible_);
  else if (a == u.controlPanelMenu) a->setChecked(isControlPanelVisible_);
  else if (a == u.muteMenu) a->setChecked(isMute_);
}

void CamsViewController::visibleToolbox() {
  isToolBoxVisible_ = !isToolBoxVisible_;
  if (ui_) ui_->toolBoxMenu->setChecked(isToolBoxVisible_);
  // The argument is the inverse of the flag: a visible toolbox goes from true to false, and
  // hideToolBox gets true.
  hideToolBox(!isToolBoxVisible_);
}

void CamsViewController::hideToolBox(bool hide) {
  if (!ui_) return;
  auto& u = *ui_;
  // The commands stay reachable while these are hidden, as each button has a menu item connected
  // to the same method.
  for (QWidget* w : std::initializer_list<QWidget*>{u.btnView1, u.btnView4, u.btnView9, u.btnOpenFinder, u.btnSettings})
    w->setHidden(hide);
}

// Switches the group of controls inside the main window; the separate panel held in controlPanel_
// is not touched.
void CamsViewController::visibleControlPanel() {
  isControlPanelVisible_ = !isControlPanelVisible_;
  if (ui_) ui_->controlPanelMenu->setChecked(isControlPanelVisible_);
  hideControlPanel(!isControlPanelVisible_);
}

void CamsViewController::hideControlPanel(bool hide) {
  if (!ui_) return;
  auto& u = *ui_;
  // The element type is written out because the list mixes buttons, a slider and images, from
  // which the compiler could not deduce one type. Hiding leaves the enabled state alone, so state
  // changes made meanwhile are right when the group is shown again.
  for (QWidget* w : std::initializer_list<QWidget*>{u.btnConnect, u.btnStop, u.btnRecord, u.volumeSlider, u.btnAlarm,
                                                    u.btnFullScreen, u.embossImage, u.quietImage, u.loudImage,
                                                    u.btnSnapShot})
    w->setHidden(hide);
}

// The slot comes from selectedCamIndex_, so mousePressed sets that index before calling this.
void CamsViewController::showControlPanelForSelection() {
  if (controlPanel_) controlPanel_->showPanelForWindow(window_.get(), selectedDescriptor());
}

// The panel shows its slot's connection state; keep it true when the wall connects or
// disconnects slots by itself (menus, start-up).
void CamsViewController::refreshControlPanel() {
  // Called after connections, layout changes and recording reports; a panel that is not visible is
  // skipped.
  if (controlPanel_ && controlPanel_->isVisible()) controlPanel_->setupControls();
}

}  // namespace gw
