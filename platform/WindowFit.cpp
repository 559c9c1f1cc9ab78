/*
 * Fits a window's content rectangle, together with its frame, into a screen's available area.
 * placeOnScreen takes the frame from expectedFrame, lets fitIntoArea settle first the size and
 * then the position, and applies the result.
 */
#include "platform/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace gw {

QRect fitIntoArea(const QRect& wanted, const QRect& available, const QMargins& frame) {
  const int width = std::max(1, std::min(wanted.width(), available.width() - frame.left() - frame.right()));
  const int height = std::max(1, std::min(wanted.height(), available.height() - frame.top() - frame.bottom()));
  // The frame's corner, kept inside the area.
  int x = wanted.x() - frame.left();
  int y = wanted.y() - frame.top();
  const int frameWidth = width + frame.left() + frame.right();
  const int frameHeight = height + frame.top() + frame.bottom();
  // The inner max keeps the upper bound from falling below the lower, which clamp requires. In an
  // area from 0 to 1920 with 4-pixel side frames, content 800 wide wanted at x 1500 has its frame
  // moved from 1496 to 1112, so the content starts at 1116.
  x = std::clamp(x, available.left(), std::max(available.left(), available.left() + available.width() - frameWidth));
  y = std::clamp(y, available.top(), std::max(available.top(), available.top() + available.height() - frameHeight));
  return QRect(x + frame.left(), y + frame.top(), width, height);
}

QScreen* screenNamed(const QString& name) {
  if (!name.isEmpty())
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->name() == name) return screen;
  return QGuiApplication::primaryScreen();
}

QMargins expectedFrame(const QWidget* window) {
  if (window->isVisible()) {
    const QRect f = window->frameGeometry(), g = window->geometry();
    // QRect's right() and bottom() lie one pixel inside the true edge, but the differences cancel
    // that.
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
  }
  return QMargins(4, 32, 4, 4);
}

void placeOnScreen(QWidget* window, const QRect& wanted, QScreen* screen) {
  if (!screen) return;
  const QRect fitted = fitIntoArea(wanted, screen->availableGeometry(), expectedFrame(window));
  window->setGeometry(fitted);
}

}  // namespace gw
