// Selecting slots, mouse and key input from the tiles, and a tile's way into full screen and
// back.
#include "wall/CamsViewController.h"

#include "media/Movie.h"
#include "settings/Common.h"
#include "ui_CamViewScreen.h"
#include "wall/QTPlayerViewSubclass.h"

namespace gw {

void CamsViewController::selectCameraByIndex(int n) {
  for (auto& d : cameras_) {
    if (!d || !d->camera()) continue;
    const bool selected = d->camera()->camIndex() == n;
    d->camera()->setIsSelected(selected);
    // The selected slot is heard even while mute is on; the others are muted.
    if (d->movie()) d->movie()->setMuted(!selected);
    d->refreshHolder();
  }
}

void CamsViewController::mousePressed(int clickCount, QTPlayerViewSubclass* view) {
  if (clickCount == 2) {
    if (!isFullScreen()) toggleFullScreen(view);
    return;
  }
  selectedCamIndex_ = view->camIndex();
  selectCameraByIndex(selectedCamIndex_);
  showControlPanelForSelection();
  controls_.showTile({.named = !Common::getNameCamForIndex(selectedCamIndex_).isEmpty(),
                      .connected = view->isConnectedCam(),
                      .recording = view->isRecordingCam(),
                      .alarmOn = view->isAlarmCam()});
}

void CamsViewController::keyPressed(uint16_t keyCode, QTPlayerViewSubclass* view) {
  if (keyCode == kKeyCodeEscape && isFullScreen()) exitFullScreen(view);
}

void CamsViewController::toggleFullScreen(QTPlayerViewSubclass* view) {
  if (fullScreen_.enter(view)) connections_.setWallView(currentDisplayMode_, view->camIndex());
}

void CamsViewController::toggleFullScreen() {
  CameraDescriptor* d = selectedDescriptor();
  if (d && d->camera()) toggleFullScreen(d->camera());
}

void CamsViewController::tileReturned(QTPlayerViewSubclass* view) {
  setupDisplay();  // the layout may have changed meanwhile
  connections_.setWallView(currentDisplayMode_, 0);  // back to its small tile's stream
  // The keyboard goes back to the wall (without a window manager nobody else would give it).
  if (window_) window_->activateWindow();
  view->setFocus(Qt::OtherFocusReason);
}

}  // namespace gw
