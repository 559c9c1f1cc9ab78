// The wall's layouts and the placing of the tiles in the display box.
#include "wall/CamsViewController.h"

#include "platform/DiagnosticLog.h"
#include "settings/WallSession.h"
#include "ui_CamViewScreen.h"
#include "wall/ButtonImage.h"
#include "wall/CameraPlaceholderView.h"
#include "wall/QTPlayerViewSubclass.h"
#include "wall/WallLayout.h"

namespace gw {

// Before the window loads only the layout changes; the tiles are laid out in it when the window
// loads.
void CamsViewController::SetCameraWindowMode(WallLayout layout) {
  currentDisplayMode_ = layout;
  WallSession::setLayoutTiles(layout == WallLayout::One ? 1 : layout == WallLayout::Four ? 4 : 9);
  setupDisplay();
  // The one-tile layout's tile shows the main stream, small tiles the sub stream.
  connections_.setWallView(layout, fullScreen_.view() ? fullScreen_.view()->camIndex() : 0);
  if (!ui_) return;
  QPushButton* button = ui_->btnView1;
  QAction* menuItem = ui_->menuView1;
  const char* image = "1_Clicked.png";
  if (layout == WallLayout::Four) {
    button = ui_->btnView4;
    menuItem = ui_->menuView4;
    image = "4_Clicked.png";
  } else if (layout == WallLayout::Nine) {
    button = ui_->btnView9;
    menuItem = ui_->menuView9;
    image = "9_Clicked.png";
  }
  enableAllViewButtons();
  button->setEnabled(false);
  setButtonImage(button, image);
  menuItem->setChecked(true);
  refreshControlPanel();  // its layout buttons show the current layout too
}

void CamsViewController::showOnePlayer() { SetCameraWindowMode(WallLayout::One); }
void CamsViewController::showFourPlayers() { SetCameraWindowMode(WallLayout::Four); }
void CamsViewController::showNinePlayers() { SetCameraWindowMode(WallLayout::Nine); }

void CamsViewController::enableAllViewButtons() {
  if (!ui_) return;
  for (QPushButton* b : {ui_->btnView1, ui_->btnView4, ui_->btnView9}) b->setEnabled(true);
  for (QAction* a : {ui_->menuView1, ui_->menuView4, ui_->menuView9}) a->setChecked(false);
  setButtonImage(ui_->btnView1, "1_regular.png");
  setButtonImage(ui_->btnView4, "4_regular.png");
  setButtonImage(ui_->btnView9, "9_regular.png");
}

QRectF CamsViewController::placeholderFrame(int slot) const {
  if (slot < 1 || slot > 9) return {};
  return placeholderFrames_[size_t(slot - 1)];
}

void CamsViewController::setupDisplay() {
  if (!tilesBuilt_) return;
  // A tile shown full screen stays where it is until it comes back.
  auto inHolder = [](CameraDescriptor* d) { return d->camera()->parentWidget() == d->placeHolder(); };
  // Hiding the tiles would hand the keyboard to the next button: it stays on the tiles.
  const bool tileHadFocus = qobject_cast<QTPlayerViewSubclass*>(window_->focusWidget()) != nullptr;
  for (auto& d : cameras_)
    if (d && d->camera() && inHolder(d.get())) d->camera()->hide();
  const QRect box = ui_->displayBox->geometry();
  const float W = float(box.width());
  const float H = float(box.height());
  logLine(QStringLiteral("BOX_FRAME {{%1, %2}, {%3, %4}}").arg(box.x()).arg(box.y()).arg(W).arg(H));
  for (int n = 1; n <= 9; ++n) {
    CameraDescriptor* d = descriptor(n);
    if (!d || !d->camera() || !d->placeHolder() || !inHolder(d)) continue;
    const auto frames = tileFrames(currentDisplayMode_, n, W, H);
    if (!frames) {
      d->placeHolder()->hide();
      continue;
    }
    placeholderFrames_[size_t(n - 1)] = frames->placeholder;
    const QRectF holder = flippedInto(frames->placeholder, H);
    const QRectF view = flippedInto(frames->camera, float(frames->placeholder.height()));
    d->placeHolder()->setGeometry(holder.toRect());
    d->camera()->setGeometry(view.toRect());
    d->camera()->show();
    d->placeHolder()->show();
    d->placeHolder()->raise();
  }
  if (tileHadFocus) {
    CameraDescriptor* d = descriptor(selectedCamIndex_);
    if (!d || !d->camera()->isVisibleTo(window_.get())) d = descriptor(1);
    if (d && d->camera()->isVisibleTo(window_.get())) d->camera()->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace gw
