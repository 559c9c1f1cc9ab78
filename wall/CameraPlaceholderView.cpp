#include "wall/CameraPlaceholderView.h"

#include "wall/ICameraHolderDelegate.h"

#include <QPainter>

namespace gw {

CameraPlaceholderView::CameraPlaceholderView(QWidget* parent) : QWidget(parent) {}

void CameraPlaceholderView::paintEvent(QPaintEvent*) {
  if (!delegate_) return;
  QColor colour;
  Qt::PenStyle style = Qt::SolidLine;
  if (delegate_->isCameraRecordingFailed()) {
    colour = QColor::fromRgbF(1, 0.65, 0);  // amber, broken: asked to record and it does not
    style = Qt::DashLine;
  } else if (delegate_->isCameraRecording())
    colour = QColor::fromRgbF(1, 0, 0);  // recording wins over selection
  else if (delegate_->isCameraSelected())
    colour = QColor::fromRgbF(1, 1, 1);
  else
    return;
  QPainter p(this);
  QPen pen(colour);
  pen.setStyle(style);
  pen.setWidthF(8);  // centred on the edge: 4 points fall inside the view
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(rect()));
}

}  // namespace gw
