// One tile full screen: the tile's view moves into a full-screen window of its own and goes
// back to its placeholder when Escape is pressed on it.
#include "wall/CamsViewController.h"

#include "ui_CamViewScreen.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace gw {

void CamsViewController::toggleFullScreen() {
  CameraDescriptor* d = selectedDescriptor();
  if (d && d->camera()) toggleFullScreen(d->camera());
}

void CamsViewController::toggleFullScreen(QTPlayerViewSubclass* view) {
  if (!view || fullScreenWindow_) return;
  fullScreenHome_ = view->parentWidget();
  fullScreenHomeGeometry_ = view->geometry();
  fullScreenWindow_ = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
  fullScreenWindow_->setAttribute(Qt::WA_DeleteOnClose);
  fullScreenWindow_->setAccessibleName(tr("Full-screen camera"));
  fullScreenWindow_->setStyleSheet(QStringLiteral("background: black;"));
  auto* layout = new QVBoxLayout(fullScreenWindow_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  view->show();
  if (QScreen* screen = QGuiApplication::primaryScreen()) fullScreenWindow_->setGeometry(screen->geometry());
  fullScreenWindow_->showFullScreen();
  view->setFocus(Qt::OtherFocusReason);
  isFullScreen_ = true;
}

void CamsViewController::exitFullScreen(QTPlayerViewSubclass* view) {
  if (!view || !fullScreenWindow_) return;
  view->setParent(fullScreenHome_);
  view->setGeometry(fullScreenHomeGeometry_);
  view->show();
  fullScreenWindow_->close();
  fullScreenWindow_ = nullptr;
  fullScreenHome_ = nullptr;
  isFullScreen_ = false;
  setupDisplay();  // the layout may have changed meanwhile
  // The keyboard goes back to the wall (without a window manager nobody else would give it).
  if (window_) window_->activateWindow();
  view->setFocus(Qt::OtherFocusReason);
}

void CamsViewController::onFullScreen() {
  CameraDescriptor* d = selectedDescriptor();
  if (d && d->camera()) toggleFullScreen(d->camera());
}

}  // namespace gw
