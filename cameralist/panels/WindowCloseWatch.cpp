/*
 * Posts a notification naming the watched window when a close event reaches it. The filter returns
 * false, so the window still handles every event itself.
 */
#include "cameralist/panels/WindowCloseWatch.h"

#include "platform/NotificationCenter.h"

#include <QEvent>
#include <QWidget>

namespace gw {

WindowCloseWatch::WindowCloseWatch(QWidget* window) : QObject(window) { window->installEventFilter(this); }

bool WindowCloseWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close)
    NotificationCenter::defaultCenter().post(WindowWillCloseNotification, watched);
  return false;
}

}  // namespace gw
