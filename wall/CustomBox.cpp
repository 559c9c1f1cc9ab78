/*
 * Fills one box with flat gray after the base frame has painted, and accepts the other view's key
 * presses so they don't travel to its parent.
 */
#include "wall/CustomBox.h"

#include "platform/DiagnosticLog.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

namespace gw {

void CustomBox::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.fillRect(event->rect(), QColor::fromRgbF(0.5, 0.5, 0.5));  // covers the frame's own border
}

void ContentViewSubclass::keyPressEvent(QKeyEvent* event) {
  logLine(QStringLiteral("Hello World"));
  event->accept();
}

}  // namespace gw
