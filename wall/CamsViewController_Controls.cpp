// Wiring of the window's buttons and menu items, the two control groups, and the control
// panel beside the window.
#include "wall/CamsViewController.h"

#include "ui_CamViewScreen.h"
#include "wall/ControlPanelController.h"

namespace gw {

// Needs ui_ to exist and must run once per window: connect adds a further connection each time, so
// after a second run one click on toolBoxMenu would call visibleToolbox twice and the two flips
// would cancel out.
void CamsViewController::wireActions() {
  auto& u = *ui_;
  connect(u.btnView1, &QPushButton::clicked, this, &CamsViewController::showOnePlayer);
  connect(u.btnView4, &QPushButton::clicked, this, &CamsViewController::showFourPlayers);
  connect(u.btnView9, &QPushButton::clicked, this, &CamsViewController::showNinePlayers);
  connect(u.menuView1, &QAction::triggered, this, &CamsViewController::showOnePlayer);
  connect(u.menuView4, &QAction::triggered, this, &CamsViewController::showFourPlayers);
  connect(u.menuView9, &QAction::triggered, this, &CamsViewController::showNinePlayers);
  wireSnapshotAndRecordConfigActions();  // snapshot and settings buttons, their menu items
  connect(u.btnConnect, &QPushButton::clicked, this, &CamsViewController::Connect);
  connect(u.connectMenu, &QAction::triggered, this, &CamsViewController::Connect);
  connect(u.btnStop, &QPushButton::clicked, this, &CamsViewController::disConnect);
  connect(u.disConnectMenu, &QAction::triggered, this, &CamsViewController::disConnect);
  connect(u.connectAllMenu, &QAction::triggered, this, &CamsViewController::ConnectAll);
  connect(u.disConnectAllMenu, &QAction::triggered, this, &CamsViewController::disConnectAll);
  // toggleFullScreen has two overloads; qOverload<> picks the one without arguments, since the
  // bare name would be ambiguous here.
  connect(u.btnFullScreen, &QPushButton::clicked, this, qOverload<>(&CamsViewController::toggleFullScreen));
  connect(u.fullScreenMenu, &QAction::triggered, this, &CamsViewController::onFullScreen);
  // valueChanged is emitted when code changes the slider's value too, not just when the user drags
  // it, so both reach setVolume.
  connect(u.volumeSlider, &QSlider::valueChanged, this, &CamsViewController::setVolume);
  connect(u.muteMenu, &QAction::triggered, this, &CamsViewController::mute);
  connect(u.toolBoxMenu, &QAction::triggered, this, &CamsViewController::visibleToolbox);
  connect(u.controlPanelMenu, &QAction::triggered, this, &CamsViewController::visibleControlPanel);
  wireRecordingActions();
  wireAlarmActions();
  // Checkable items show the state the wall keeps; the wall sets the mark itself.
  for (QAction* a : {u.menuView1, u.menuView4, u.menuView9, u.toolBoxMenu, u.controlPanelMenu, u.muteMenu})
    connect(a, &QAction::triggered, a, [this, a] { syncCheckMark(a); });
  // The connect, record and alarm buttons get no image here; theirs follow the slot's state and
  // come from the control state methods.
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

// Qt flips a checkable action before it emits triggered, so choosing the current layout again
// would clear its mark; this restores it from the wall's state. It is connected after the actions'
// own handlers, and Qt calls slots in connection order, so it reads the state they have just set.
void CamsViewController::syncCheckMark(QAction* a) {
  auto& u = *ui_;
  if (a == u.menuView1) a->setChecked(currentDisplayMode_ == WallLayout::One);
  else if (a == u.menuView4) a->setChecked(currentDisplayMode_ == WallLayout::Four);
  else if (a == u.menuView9) a->setChecked(currentDisplayMode_ == WallLayout::Nine);
  else if (a == u.toolBoxMenu) a->setChecked(isToolBoxVisible_);
  else if (a == u.controlPanelMenu) a->setChecked(isControlPanelVisible_);
  else if (a == u.muteMenu) a->setChecked(isMute_);
}

// Flips the flag first, then derives the rest from it: from the initial false, the first call
// gives true, checks the item and calls hideToolBox(false). setChecked does not emit triggered, so
// this does not call itself again.
void CamsViewController::visibleToolbox() {
  isToolBoxVisible_ = !isToolBoxVisible_;
  if (ui_) ui_->toolBoxMenu->setChecked(isToolBoxVisible_);
  hideToolBox(!isToolBoxVisible_);
}

// Changes the widgets alone; the flag and the check mark belong to visibleToolbox.
void CamsViewController::hideToolBox(bool hide) {
  if (!ui_) return;
  auto& u = *ui_;
  for (QWidget* w : std::initializer_list<QWidget*>{u.btnView1, u.btnView4, u.btnView9, u.btnOpenFinder, u.btnSettings})
    w->setHidden(hide);
}

void CamsViewController::visibleControlPanel() {
  isControlPanelVisible_ = !isControlPanelVisible_;
  if (ui_) ui_->controlPanelMenu->setChecked(isControlPanelVisible_);
  hideControlPanel(!isControlPanelVisible_);
}

// Hiding is separate from enabling: applyStates still reaches these controls while they are
// hidden, so they reappear in their current state.
void CamsViewController::hideControlPanel(bool hide) {
  if (!ui_) return;
  auto& u = *ui_;
  // The element type is spelled out because buttons, a slider and labels share no single pointer
  // type that a braced list could deduce.
  for (QWidget* w : std::initializer_list<QWidget*>{u.btnConnect, u.btnStop, u.btnRecord, u.volumeSlider, u.btnAlarm,
                                                    u.btnFullScreen, u.embossImage, u.quietImage, u.loudImage,
                                                    u.btnSnapShot})
    w->setHidden(hide);
}

// mousePressed stores the new selectedCamIndex_ before calling this, so that the panel gets the
// clicked slot's descriptor. The window is passed as a plain pointer and stays owned by window_.
void CamsViewController::showControlPanelForSelection() {
  if (controlPanel_) controlPanel_->showPanelForWindow(window_.get(), selectedDescriptor());
}

}  // namespace gw
