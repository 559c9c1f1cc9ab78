// Selecting slots, mouse and key input from the tiles (a click, the arrow keys and a screen
// reader's Press select alike), and a tile's way into full screen and back.
#include "wall/CamsViewController.h"

#include "media/Movie.h"
#include "settings/Common.h"
#include "settings/WallSession.h"
#include "ui_CamViewScreen.h"
#include "wall/QTPlayerViewSubclass.h"

#include <optional>

namespace gw {

void CamsViewController::selectCameraByIndex(int n) {
  for (auto& d : cameras_) {
    if (!d || !d->camera()) continue;
    const bool selected = d->camera()->camIndex() == n;
    d->camera()->setIsSelected(selected);
    // Tab reaches the tiles at the selected one; the arrow keys go on from there.
    d->camera()->setFocusPolicy(selected ? Qt::StrongFocus : Qt::ClickFocus);
    // The selected slot is heard even while mute is on; the others are muted.
    if (d->movie()) d->movie()->setMuted(!selected);
    d->refreshHolder();
  }
}

void CamsViewController::selectTile(int n) {
  CameraDescriptor* d = descriptor(n);
  if (!d || !d->camera()) return;
  QTPlayerViewSubclass* view = d->camera();
  selectedCamIndex_ = n;
  selectCameraByIndex(selectedCamIndex_);
  // The keyboard, when it is on the tiles, goes with the selection.
  if (window_ && qobject_cast<QTPlayerViewSubclass*>(window_->focusWidget()) && view->isVisibleTo(window_.get()))
    view->setFocus(Qt::OtherFocusReason);
  showControlPanelForSelection();
  controls_.showTile({.named = !Common::getNameCamForIndex(selectedCamIndex_).isEmpty(),
                      .connected = view->isConnectedCam(),
                      .recording = view->isRecordingCam(),
                      .alarmOn = view->isAlarmCam()});
  WallSession::setSelectedSlot(n);
  emit selectionChanged(n);
}

void CamsViewController::mousePressed(int clickCount, QTPlayerViewSubclass* view) {
  tour_.userInteracted();
  if (clickCount == 2) {
    if (!isFullScreen()) toggleFullScreen(view);
    return;
  }
  selectTile(view->camIndex());
}

void CamsViewController::keyPressed(uint16_t keyCode, QTPlayerViewSubclass* view) {
  tour_.userInteracted();
  if (isFullScreen()) {
    // Escape, and the keys that brought the tile here, take it back.
    if (keyCode == kKeyCodeEscape || keyCode == kKeyCodeReturn || keyCode == kKeyCodeEnter || keyCode == kKeyCodeF11)
      exitFullScreen(view);
    return;
  }
  std::optional<TileStep> step;
  switch (keyCode) {
    case kKeyCodeReturn:
    case kKeyCodeEnter:
    case kKeyCodeF11: toggleFullScreen(view); return;
    case kKeyCodeLeft: step = TileStep::Left; break;
    case kKeyCodeRight: step = TileStep::Right; break;
    case kKeyCodeUp: step = TileStep::Up; break;
    case kKeyCodeDown: step = TileStep::Down; break;
    default: return;
  }
  (void)view;  // the step goes from the selected tile, wherever the keyboard is
  const int position = arrangement_.positionOf(selectedCamIndex_);
  const int next = arrangement_.slotAt(neighbourTile(arrangement_.layout(), position, *step));
  if (next != selectedCamIndex_) selectTile(next);
  if (CameraDescriptor* d = descriptor(next); d && d->camera()) d->camera()->setFocus(Qt::OtherFocusReason);
}

void CamsViewController::toggleFullScreen() {
  CameraDescriptor* d = selectedDescriptor();
  if (d && d->camera()) toggleFullScreen(d->camera());
}

void CamsViewController::toggleFullScreen(QTPlayerViewSubclass* view) {
  if (!fullScreen_.enter(view)) return;
  WallSession::setFullScreenSlot(view->camIndex());
  updateWallView();  // its camera's main stream
}

void CamsViewController::tileReturned(QTPlayerViewSubclass* view) {
  WallSession::setFullScreenSlot(std::nullopt);
  setupDisplay();  // the layout may have changed meanwhile
  updateWallView();  // back to its small tile's stream
  // The keyboard goes back to the wall (without a window manager nobody else would give it).
  if (window_) window_->activateWindow();
  view->setFocus(Qt::OtherFocusReason);
}

}  // namespace gw
