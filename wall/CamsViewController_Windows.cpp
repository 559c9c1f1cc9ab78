// The wall's other windows: the About panel, the camera manager and the per-camera settings
// panel.
#include "wall/CamsViewController.h"

#include "app/AboutViewController.h"
#include "cameralist/panels/CameraManager.h"
#include "cameralist/panels/SettingsPanel.h"

namespace gw {

void CamsViewController::showAboutView() {
  if (!aboutViewController_) {
    aboutViewController_ = new AboutViewController();
    aboutViewController_->setParent(this);
  }
  aboutViewController_->doShowWindow();
}

CameraManager* CamsViewController::cameraManager() {
  // One per process, kept until the process ends (never released, so it outlives every wall).
  static CameraManager* manager = new CameraManager();
  return manager;
}

void CamsViewController::showCameraManager() {
  CameraManager* manager = cameraManager();
  manager->setController(this);
  manager->doShowWindow();
}

void CamsViewController::showSettingCam1() {
  if (!settingPanel_) {
    settingPanel_ = new SettingsPanel();
    settingPanel_->setParent(this);
  }
  settingPanel_->doShowWindow();
  settingPanel_->loadSettings();
}

}  // namespace gw
