// The recording settings window, made once per process, opened from the wall's settings
// button and menu item; the button shows its clicked image while the window is open.
#include "wall/CamsViewController.h"

#include "recording/RecordConfig.h"
#include "ui_CamViewScreen.h"

namespace gw {

RecordConfig* CamsViewController::recordConfig() {
  static auto* controller = new RecordConfig;  // lives as long as the process
  return controller;
}

void CamsViewController::wireSnapshotAndRecordConfigActions() {
  auto& u = *ui_;
  connect(u.btnSnapShot, &QPushButton::clicked, this, &CamsViewController::showSnapShotView);
  connect(u.snapShotMenu, &QAction::triggered, this, &CamsViewController::showSnapShotView);
  // The toolbox's settings button opens the recording settings; the camera list is reached
  // from the control panel.
  connect(u.btnSettings, &QPushButton::clicked, this, &CamsViewController::showRecordConfig);
  connect(u.recordingSettingsMenu, &QAction::triggered, this, &CamsViewController::showRecordConfig);
  u.btnSettings->setToolTip(tr("Recording settings: folder, file size and alarm time (Ctrl+,)"));
  u.btnSettings->setAccessibleName(tr("Recording settings"));
}

void CamsViewController::showRecordConfig() {
  RecordConfig* config = recordConfig();
  setButtonImage(ui_ ? ui_->btnSettings : nullptr, "settings_Clicked.png");
  // The window outlives the wall; the connection goes with the wall.
  connect(config, &RecordConfig::windowClosing, this, &CamsViewController::closeRecordConfigWindow,
          Qt::UniqueConnection);
  config->doShowWindow();
}

void CamsViewController::closeRecordConfigWindow() {
  setButtonImage(ui_ ? ui_->btnSettings : nullptr, "settings_regular.png");
}

}  // namespace gw
