/*
 * Turns Qt's window events into calls on the delegate, which the window does not own and which
 * must stay valid while events can arrive.
 */
#include "wall/CamViewWindow.h"

#include <QCloseEvent>
#include <QWindowStateChangeEvent>

namespace gw {

void CamViewWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (isVisible()) delegate_->windowWillMove();
}

void CamViewWindow::resizeEvent(QResizeEvent* event) {
  // Sent before the base class handles the event, and only for a visible window; windowDidResize
  // follows in either case.
  if (isVisible()) delegate_->windowWillResize();
  QMainWindow::resizeEvent(event);
  delegate_->windowDidResize();
}

void CamViewWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
    delegate_->windowWillMiniaturize();
}

void CamViewWindow::closeEvent(QCloseEvent* event) {
  delegate_->windowWillClose();
  QMainWindow::closeEvent(event);
}

}  // namespace gw
