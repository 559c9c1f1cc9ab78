/*
 * Builds a frameless window around a borrowed widget and paints a rounded frame with an arrow on
 * the side facing the anchor point. The constructor takes the widget into its layout, sizes the
 * window and then places it; the destructor hands the widget back. Layout margins and bubbleRect()
 * reserve the same arrow strip, so they must change together.
 */
#include "platform/AttachedMessageWindow.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace gw {

// The former parent is noted before addWidget() reparents the view. A side outside 0 to 3 counts
// as Left.
AttachedMessageWindow::AttachedMessageWindow(QWidget* view, QPoint point, QWidget* parentWindow, int side,
                                             double distance)
    : QWidget(parentWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      view_(view),
      viewHome_(view ? view->parentWidget() : nullptr),
      point_(point),
      side_(side < Left || side > Above ? Left : side),
      distance_(distance) {
  setObjectName(QStringLiteral("attachedMessageWindow"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(tr("Help message"));
  auto* layout = new QVBoxLayout(this);
  const int m = kPadding;
  const int a = kArrowLength;
  // The arrow's side gets padding plus arrow length: for Left the right margin is 6 + 12 = 18, the
  // others 6.
  layout->setContentsMargins(m + (side_ == Right ? a : 0), m + (side_ == Below ? a : 0),
                             m + (side_ == Left ? a : 0), m + (side_ == Above ? a : 0));
  if (view_) {
    layout->addWidget(view_);
    view_->show();
  }
  adjustSize();
  placeAtPoint();
}

AttachedMessageWindow::~AttachedMessageWindow() {
  // The view must leave before QWidget's destructor deletes this window's children. view_ is null
  // if the view died earlier; if its former parent died, the view ends up without one.
  if (view_) {
    view_->hide();
    view_->setParent(viewHome_);
  }
}

void AttachedMessageWindow::makeKeyAndOrderFront() {
  show();
  raise();
  activateWindow();
}

void AttachedMessageWindow::placeAtPoint() {
  // Rounds to whole pixels. Left of (500, 300) with distance 10, a 200 x 100 bubble gets its top
  // left at (290, 250).
  const int gap = int(distance_ + 0.5);
  const QSize s = size();
  QPoint topLeft;
  switch (side_) {
    case Left: topLeft = {point_.x() - gap - s.width(), point_.y() - s.height() / 2}; break;
    case Right: topLeft = {point_.x() + gap, point_.y() - s.height() / 2}; break;
    case Below: topLeft = {point_.x() - s.width() / 2, point_.y() + gap}; break;
    default: topLeft = {point_.x() - s.width() / 2, point_.y() - gap - s.height()}; break;
  }
  move(topLeft);
}

QRect AttachedMessageWindow::bubbleRect() const {
  QRect r = rect();
  const int a = kArrowLength;
  switch (side_) {
    case Left: return r.adjusted(0, 0, -a, 0);
    case Right: return r.adjusted(a, 0, 0, 0);
    case Below: return r.adjusted(0, a, 0, 0);
    default: return r.adjusted(0, 0, 0, -a);
  }
}

void AttachedMessageWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF b = QRectF(bubbleRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(b, kCornerRadius, kCornerRadius);
  // The arrow: a triangle from the bubble's edge to the tip, centred on that edge.
  QPolygonF arrow;
  const double h = kArrowHalfWidth;
  const QPointF c = b.center();
  switch (side_) {
    case Left: arrow << QPointF(b.right(), c.y() - h) << QPointF(width() - 0.5, c.y()) << QPointF(b.right(), c.y() + h); break;
    case Right: arrow << QPointF(b.left(), c.y() - h) << QPointF(0.5, c.y()) << QPointF(b.left(), c.y() + h); break;
    case Below: arrow << QPointF(c.x() - h, b.top()) << QPointF(c.x(), 0.5) << QPointF(c.x() + h, b.top()); break;
    default: arrow << QPointF(c.x() - h, b.bottom()) << QPointF(c.x(), height() - 0.5) << QPointF(c.x() + h, b.bottom()); break;
  }
  QPainterPath tip;
  tip.addPolygon(arrow);
  tip.closeSubpath();
  // One merged outline keeps the pen from drawing the arrow's base across the frame.
  path = path.united(tip);
  p.setPen(QPen(QColor(0x3c, 0x46, 0x50), 1));
  p.setBrush(QColor(0xfb, 0xfb, 0xf4));
  p.drawPath(path);
}

}  // namespace gw
