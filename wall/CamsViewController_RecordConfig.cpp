// The recording settings window, made once per process, opened from the wall's settings
// button and menu item; the button shows its clicked image while the window is open.
#include "wall/CamsViewController.h"

#include "recording/RecordConfig.h"
#include "ui_CamViewScreen.h"

namespace gw {

namespace {

// Tells the wall when the settings window closes; lets go of the window when the wall goes.
class RecordConfigCloseRelay : public IRecordConfigDelegate {
 public:
  explicit RecordConfigCloseRelay(CamsViewController* wall) : wall_(wall) {}
  ~RecordConfigCloseRelay() override {
    if (CamsViewController::recordConfig()->controller() == this)
      CamsViewController::recordConfig()->setController(nullptr);
  }
  void closeRecordConfigWindow() override { wall_->closeRecordConfigWindow(); }

 private:
  CamsViewController* wall_;
};

}  // namespace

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
  if (!recordConfigCloseRelay_) recordConfigCloseRelay_ = std::make_shared<RecordConfigCloseRelay>(this);
  config->setController(recordConfigCloseRelay_.get());
  config->doShowWindow();
}

void CamsViewController::closeRecordConfigWindow() {
  setButtonImage(ui_ ? ui_->btnSettings : nullptr, "settings_regular.png");
}

}  // namespace gw
