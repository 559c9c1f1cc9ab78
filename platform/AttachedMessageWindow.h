#pragma once
// A help bubble: a frameless top-level window that shows a given view inside a rounded frame
// with an arrow pointing at an anchor point on the screen.
//
// The side code says where the bubble stands relative to the point: 0 left of it (centred
// vertically, arrow on the bubble's right edge), 1 below it, 2 right of it, 3 above it (centred
// horizontally, arrow on the bottom edge). The distance is the gap between the arrow's tip and
// the point. The view is borrowed: the bubble shows it while it exists and gives it back,
// hidden, to its former parent when it goes, so the same view can be shown again later.
//
// Main thread only.
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace gw {

class AttachedMessageWindow : public QWidget {
  Q_OBJECT
 public:
  enum Side { Left = 0, Below = 1, Right = 2, Above = 3 };

  // parentWindow may be null (a free-standing bubble, as the help buttons use).
  AttachedMessageWindow(QWidget* view, QPoint point, QWidget* parentWindow, int side, double distance);
  ~AttachedMessageWindow() override;

  // Shows the bubble, raises it and gives it the keyboard focus.
  void makeKeyAndOrderFront();

  QPoint point() const { return point_; }
  int side() const { return side_; }
  double distance() const { return distance_; }
  QWidget* view() const { return view_; }

  static constexpr int kArrowLength = 12;
  static constexpr int kArrowHalfWidth = 10;
  static constexpr int kCornerRadius = 8;
  static constexpr int kPadding = 6;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void placeAtPoint();
  QRect bubbleRect() const;  // the frame around the view, in this window's coordinates

  QPointer<QWidget> view_;
  QPointer<QWidget> viewHome_;
  QPoint point_;
  int side_;
  double distance_;
};

}  // namespace gw
