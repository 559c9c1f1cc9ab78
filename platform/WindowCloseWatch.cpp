#include "platform/WindowCloseWatch.h"

#include <QEvent>
#include <QWidget>

namespace gw {

WindowCloseWatch::WindowCloseWatch(QWidget* window) : QObject(window) { window->installEventFilter(this); }

bool WindowCloseWatch::eventFilter(QObject* watched, QEvent* event) {
  // A window that is not on the screen is not closing (the application closing every window at
  // its end, say).
  if (event->type() == QEvent::Close && static_cast<QWidget*>(watched)->isVisible()) emit windowWillClose();
  return false;
}

}  // namespace gw
