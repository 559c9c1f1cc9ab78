/*
 * Turns mouse strokes and keys into changes of a grid mask and draws that mask over a picture. A
 * mouse position becomes a cell through gridRect and cellAt, and both the mouse and the Space key
 * change the mask through paintCell, which emits maskChanged. Painting uses the same gridRect, so
 * the cell drawn under the pointer is the cell that is hit. A mask set from outside is shown
 * without a signal.
 */
#include "cameralist/panels/MotionMaskEditor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace gw {

MotionMaskEditor::MotionMaskEditor(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  // Qt no longer clears the background with this set, so paintEvent has to fill the whole widget,
  // the bars beside the picture included.
  setAttribute(Qt::WA_OpaquePaintEvent);
  describe();
}

void MotionMaskEditor::setMask(const MotionMask& mask) {
  if (mask == mask_) return;
  mask_ = mask;
  describe();
  update();
}

void MotionMaskEditor::setPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

// The picture's shape, 16:9 when there is none, centred in the widget.
QRectF MotionMaskEditor::gridRect() const {
  const QSizeF shape = picture_.isNull() ? QSizeF(16, 9) : QSizeF(picture_.size());
  // For example, a 320 by 240 widget without a picture gets a 320 by 180 grid that starts 30
  // pixels from the top.
  const QSizeF fitted = shape.scaled(QSizeF(size()), Qt::KeepAspectRatio);
  return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QPoint MotionMaskEditor::cellAt(const QPointF& at) const {
  const QRectF r = gridRect();
  if (!r.contains(at)) return {-1, -1};
  // The rectangle also contains its right and bottom edges, where the quotient is one past the
  // last cell; the minimum brings it back. A rectangle without area contains no point, so there is
  // no division by zero.
  const int column = std::min(MotionMask::kColumns - 1, int((at.x() - r.left()) * MotionMask::kColumns / r.width()));
  const int row = std::min(MotionMask::kRows - 1, int((at.y() - r.top()) * MotionMask::kRows / r.height()));
  return {column, row};
}

void MotionMaskEditor::paintCell(QPoint cell, bool ignore) {
  // A negative column is cellAt's mark for outside the grid. A cell already in the wanted state is
  // left alone, so maskChanged means a real change.
  if (cell.x() < 0 || mask_.ignored(cell.x(), cell.y()) == ignore) return;
  mask_.setIgnored(cell.x(), cell.y(), ignore);
  describe();
  update();
  emit maskChanged();
}

void MotionMaskEditor::describe() {
  const bool on = mask_.ignored(cursor_.x(), cursor_.y());
  setAccessibleDescription(tr("%1 of %2 areas ignored. Area at column %3, row %4: %5. Arrow keys move, Space switches.")
                               .arg(mask_.ignoredCount())
                               .arg(MotionMask::kColumns * MotionMask::kRows)
                               .arg(cursor_.x() + 1)
                               .arg(cursor_.y() + 1)
                               .arg(on ? tr("ignored") : tr("watched")));
}

void MotionMaskEditor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const QRectF r = gridRect();
  if (picture_.isNull()) {
    p.fillRect(r, QColor(60, 60, 60));
    p.setPen(QColor(200, 200, 200));
    p.drawText(r.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
               tr("No picture: the camera's picture shows here while its tile plays."));
  } else {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(r, picture_);
  }
  // The order of drawing matters from here on: translucent cells over the picture, then the inner
  // grid lines, then the cursor frame on top of both.
  const qreal cw = r.width() / MotionMask::kColumns, ch = r.height() / MotionMask::kRows;
  for (int row = 0; row < MotionMask::kRows; ++row)
    for (int column = 0; column < MotionMask::kColumns; ++column)
      if (mask_.ignored(column, row))
        p.fillRect(QRectF(r.left() + column * cw, r.top() + row * ch, cw, ch), QColor(200, 30, 30, 120));
  p.setPen(QColor(255, 255, 255, 50));
  for (int column = 1; column < MotionMask::kColumns; ++column)
    p.drawLine(QPointF(r.left() + column * cw, r.top()), QPointF(r.left() + column * cw, r.bottom()));
  for (int row = 1; row < MotionMask::kRows; ++row)
    p.drawLine(QPointF(r.left(), r.top() + row * ch), QPointF(r.right(), r.top() + row * ch));
  if (hasFocus()) {
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.drawRect(QRectF(r.left() + cursor_.x() * cw, r.top() + cursor_.y() * ch, cw, ch));
  }
}

void MotionMaskEditor::mousePressEvent(QMouseEvent* event) {
  const QPoint cell = cellAt(event->position());
  if (event->button() != Qt::LeftButton || cell.x() < 0) return;
  painting_ = true;
  // The first cell decides for the whole stroke, and the cursor moves before paintCell runs
  // because the description made there reads it.
  paintIgnore_ = !mask_.ignored(cell.x(), cell.y());
  cursor_ = cell;
  lastCell_ = cell;
  paintCell(cell, paintIgnore_);
}

void MotionMaskEditor::mouseMoveEvent(QMouseEvent* event) {
  // There is no release handler: a stroke ends at the first move without the left button, or is
  // replaced by the next press.
  if (!painting_ || !(event->buttons() & Qt::LeftButton)) {
    painting_ = false;
    return;
  }
  const QPoint cell = cellAt(event->position());
  if (cell.x() < 0) return;
  // Every cell on the way from the last one: a quick drag skips none.
  const int steps = std::max(std::abs(cell.x() - lastCell_.x()), std::abs(cell.y() - lastCell_.y()));
  // The longer axis sets the number of steps. From (0, 0) to (4, 2) there are four: (1, 0), (2,
  // 1), (3, 1) and (4, 2). Within the same cell there are none, so nothing is divided by zero.
  for (int i = 1; i <= steps; ++i)
    paintCell(QPoint(lastCell_.x() + (cell.x() - lastCell_.x()) * i / steps, lastCell_.y() + (cell.y() - lastCell_.y()) * i / steps),
              paintIgnore_);
  lastCell_ = cell;
  cursor_ = cell;
}

void MotionMaskEditor::keyPressEvent(QKeyEvent* event) {
  QPoint c = cursor_;
  switch (event->key()) {
    case Qt::Key_Left: c.rx() = std::max(0, c.x() - 1); break;
    case Qt::Key_Right: c.rx() = std::min(MotionMask::kColumns - 1, c.x() + 1); break;
    case Qt::Key_Up: c.ry() = std::max(0, c.y() - 1); break;
    case Qt::Key_Down: c.ry() = std::min(MotionMask::kRows - 1, c.y() + 1); break;
    // The cursor stays where it is, and paintCell already describes and repaints, so this leaves
    // before the code for moving.
    case Qt::Key_Space: paintCell(cursor_, !mask_.ignored(cursor_.x(), cursor_.y())); return;
    default: QWidget::keyPressEvent(event); return;
  }
  cursor_ = c;
  describe();
  update();
}

}  // namespace gw
