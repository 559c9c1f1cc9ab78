#pragma once
// The areas of a camera's picture that motion in the picture ignores (a tree in the wind, a
// busy road), painted over the camera's picture on a grid of MotionMask's cells: a click or a
// drag paints cells ignored (starting on an ignored cell, it clears instead). From the keyboard
// the arrow keys move a cursor cell and Space switches it; the accessible description says how
// many cells are ignored and what the cursor is on. Main thread only.
#include "settings/MotionSettings.h"

#include <QImage>
#include <QWidget>

namespace gw {

class MotionMaskEditor : public QWidget {
  Q_OBJECT
 public:
  explicit MotionMaskEditor(QWidget* parent = nullptr);

  const MotionMask& mask() const { return mask_; }
  void setMask(const MotionMask& mask);
  // What the grid is drawn over; a null image: a plain background that says there is none.
  void setPicture(const QImage& picture);
  const QImage& picture() const { return picture_; }
  QPoint cursorCell() const { return cursor_; }

  QSize sizeHint() const override { return {320, 180}; }
  QSize minimumSizeHint() const override { return {192, 108}; }

 signals:
  void maskChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QRectF gridRect() const;
  QPoint cellAt(const QPointF& at) const;  // (-1, -1) outside the grid
  void paintCell(QPoint cell, bool ignore);
  void describe();

  MotionMask mask_;
  QImage picture_;
  QPoint cursor_{0, 0};
  QPoint lastCell_{0, 0};  // of the drag
  bool painting_ = false;
  bool paintIgnore_ = true;
};

}  // namespace gw
