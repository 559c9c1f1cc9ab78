// Snapshots of the selected slot: the snapshot window, made once per process, and the wall's
// snapshot button image while it is open.
#include "wall/CamsViewController.h"

#include "recording/SnapShotViewController.h"
#include "ui_CamViewScreen.h"

namespace gw {

namespace {

// Tells the wall when the snapshot window closes; lets go of the window when the wall goes.
class SnapShotCloseRelay : public ISnapShotViewDelegate {
 public:
  explicit SnapShotCloseRelay(CamsViewController* wall) : wall_(wall) {}
  ~SnapShotCloseRelay() override {
    if (CamsViewController::snapViewController()->controller() == this)
      CamsViewController::snapViewController()->setController(nullptr);
  }
  void closeSnapShotWindow() override { wall_->closeSnapShotWindow(); }

 private:
  CamsViewController* wall_;
};

}  // namespace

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
  if (!snapShotCloseRelay_) snapShotCloseRelay_ = std::make_shared<SnapShotCloseRelay>(this);
  snap->setController(snapShotCloseRelay_.get());
  snap->doShowWindow();
  snap->getSnapShot(selectedCamIndex_);
}

void CamsViewController::closeSnapShotWindow() {
  setButtonImage(ui_ ? ui_->btnSnapShot : nullptr, "SnapShot_regular.png");
}

}  // namespace gw
