// The wall's layouts and the placing of the tiles in the display box.
#include "wall/CamsViewController.h"

#include "platform/DiagnosticLog.h"
#include "settings/WallSession.h"
#include "settings/WallSlots.h"
#include "ui_CamViewScreen.h"
#include "wall/ButtonImage.h"
#include "wall/CameraPlaceholderView.h"
#include "wall/QTPlayerViewSubclass.h"
#include "wall/WallLayout.h"

namespace gw {

// Before the window loads only the layout changes; the tiles are laid out in it when the window
// loads.
void CamsViewController::SetCameraWindowMode(WallLayout layout) {
  arrangement_.setLayout(layout);  // remembered
  arrangementChanged();
  showLayoutControls();
}

// The current layout's button (the three that have one) is off and shows its "clicked" image;
// its menu item carries the check mark.
void CamsViewController::showLayoutControls() {
  if (!ui_) return;
  const WallLayout layout = arrangement_.layout();
  enableAllViewButtons();
  const struct {
    WallLayout layout;
    QPushButton* button;
    const char* image;
  } buttons[] = {{WallLayout::One, ui_->btnView1, "1_Clicked.png"},
                 {WallLayout::Four, ui_->btnView4, "4_Clicked.png"},
                 {WallLayout::Nine, ui_->btnView9, "9_Clicked.png"}};
  for (const auto& b : buttons) {
    if (b.layout != layout) continue;
    b.button->setEnabled(false);
    setButtonImage(b.button, b.image);
  }
  if (QAction* item = layoutMenuItem(layout)) item->setChecked(true);
  refreshControlPanel();  // its layout buttons show the current layout too
}

void CamsViewController::showOnePlayer() { SetCameraWindowMode(WallLayout::One); }
void CamsViewController::showFourPlayers() { SetCameraWindowMode(WallLayout::Four); }
void CamsViewController::showNinePlayers() { SetCameraWindowMode(WallLayout::Nine); }

void CamsViewController::enableAllViewButtons() {
  if (!ui_) return;
  for (QPushButton* b : {ui_->btnView1, ui_->btnView4, ui_->btnView9}) b->setEnabled(true);
  for (const auto& [layout, item] : layoutMenuItems_) item->setChecked(false);
  setButtonImage(ui_->btnView1, "1_regular.png");
  setButtonImage(ui_->btnView4, "4_regular.png");
  setButtonImage(ui_->btnView9, "9_regular.png");
}

QRectF CamsViewController::placeholderFrame(int slot) const {
  if (slot < 1 || slot > kWallSlots) return {};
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
  for (int position = 1; position <= kWallSlots; ++position) {
    const int n = arrangement_.slotAt(position);
    CameraDescriptor* d = descriptor(n);
    if (!d || !d->camera() || !d->placeHolder() || !inHolder(d)) continue;
    const auto frames = tileFrames(arrangement_.layout(), position, W, H);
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
    if (!d || !d->camera()->isVisibleTo(window_.get())) d = descriptor(arrangement_.slotAt(1));
    if (d && d->camera()->isVisibleTo(window_.get())) d->camera()->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace gw
