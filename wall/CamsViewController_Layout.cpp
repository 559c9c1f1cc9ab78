// Display modes and the placing of the tiles in the display box.
#include "wall/CamsViewController.h"

#include "platform/DiagnosticLog.h"
#include "ui_CamViewScreen.h"
#include "wall/CameraPlaceholderView.h"
#include "wall/QTPlayerViewSubclass.h"
#include "wall/WallLayout.h"

namespace gw {

namespace {
int lastRequestedLayout = 0;  // the last non-zero mode asked for, process-wide
}

void CamsViewController::SetCameraWindowMode(int mode) {
  if (mode != 0) {
    currentDisplayMode_ = mode;
    lastRequestedLayout = mode;
  } else {
    currentDisplayMode_ = lastRequestedLayout;
  }
  setupDisplay();
  if (currentDisplayMode_ == 1)
    showOnePlayer();
  else if (currentDisplayMode_ == 4)
    showFourPlayers();
  else if (currentDisplayMode_ == 9)
    showNinePlayers();
}

void CamsViewController::showLayout(int mode, QPushButton* button, QAction* menuItem, const char* image) {
  currentDisplayMode_ = mode;
  setupDisplay();
  if (!ui_) return;  // before the window loads only the mode changes
  enableAllViewButtons();
  button->setEnabled(false);
  setButtonImage(button, image);
  menuItem->setChecked(true);
  refreshControlPanel();  // its layout buttons show the current layout too
}

void CamsViewController::showOnePlayer() {
  showLayout(0, ui_ ? ui_->btnView1 : nullptr, ui_ ? ui_->menuView1 : nullptr, "1_Clicked.png");
}
void CamsViewController::showFourPlayers() {
  showLayout(4, ui_ ? ui_->btnView4 : nullptr, ui_ ? ui_->menuView4 : nullptr, "4_Clicked.png");
}
void CamsViewController::showNinePlayers() {
  showLayout(9, ui_ ? ui_->btnView9 : nullptr, ui_ ? ui_->menuView9 : nullptr, "9_Clicked.png");
}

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
}

}  // namespace gw
