// Snapshots of the selected slot: the snapshot window, made once per process, and the wall's
// snapshot button image while it is open.
#include "wall/CamsViewController.h"

#include "recording/SnapShotViewController.h"
#include "ui_CamViewScreen.h"

namespace gw {

SnapShotViewController* CamsViewController::snapViewController() {
  static auto* controller = new SnapShotViewController;  // lives as long as the process
  return controller;
}

void CamsViewController::showSnapShotView() {
  setButtonImage(ui_ ? ui_->btnSnapShot : nullptr, "snapshot_Clicked.png");
  onSnapshot();
}

void CamsViewController::onSnapshot() {
  SnapShotViewController* snap = snapViewController();
  // The window outlives the wall; the connection goes with the wall.
  connect(snap, &SnapShotViewController::windowClosing, this, &CamsViewController::closeSnapShotWindow,
          Qt::UniqueConnection);
  snap->doShowWindow();
  snap->getSnapShot(selectedCamIndex_);
}

void CamsViewController::closeSnapShotWindow() {
  setButtonImage(ui_ ? ui_->btnSnapShot : nullptr, "SnapShot_regular.png");
}

}  // namespace gw
