#include "wall/FullScreen.h"

#include "wall/QTPlayerViewSubclass.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace gw {

FullScreen::~FullScreen() {
  if (!window_) return;
  window_->removeEventFilter(this);
  if (view_ && home_) putBack();  // the wall's window takes it down with the others
  delete window_.data();
}

bool FullScreen::isFullScreen() const { return view_ != nullptr; }
QTPlayerViewSubclass* FullScreen::view() const { return view_; }
QWidget* FullScreen::window() const { return window_; }

bool FullScreen::enter(QTPlayerViewSubclass* view) {
  if (!view || window_) return false;
  view_ = view;
  home_ = view->parentWidget();
  homeGeometry_ = view->geometry();
  window_ = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
  window_->setAttribute(Qt::WA_DeleteOnClose);
  window_->setAccessibleName(tr("Full-screen camera"));
  window_->setStyleSheet(QStringLiteral("background: black;"));
  window_->installEventFilter(this);
  window_->addActions(commands_);
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  view->show();
  if (QScreen* screen = QGuiApplication::primaryScreen()) window_->setGeometry(screen->geometry());
  window_->showFullScreen();
  view->setFocus(Qt::OtherFocusReason);
  return true;
}

bool FullScreen::leave(QTPlayerViewSubclass* view) {
  if (!view || !window_ || view != view_) return false;
  leaving_ = true;
  window_->close();  // its close puts the tile back first
  leaving_ = false;
  emit tileReturned(view);  // once the window is off the screen
  return true;
}

bool FullScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && view_) {
    const QPointer<QTPlayerViewSubclass> view = view_.data();
    putBack();
    window_->removeEventFilter(this);
    window_ = nullptr;  // it deletes itself once closed
    // Closed by someone else (the window manager): said once the close is over, as leave does.
    if (!leaving_)
      QMetaObject::invokeMethod(this, [this, view] { if (view) emit tileReturned(view); }, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

void FullScreen::putBack() {
  QTPlayerViewSubclass* view = view_;
  view_ = nullptr;
  view->setParent(home_);
  view->setGeometry(homeGeometry_);
  view->show();
  home_ = nullptr;
}

}  // namespace gw
