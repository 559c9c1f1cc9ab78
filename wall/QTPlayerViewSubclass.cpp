#include "wall/QTPlayerViewSubclass.h"

#include "wall/IQTPlayerViewDelegate.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace gw {

QTPlayerViewSubclass::QTPlayerViewSubclass(QWidget* parent) : MovieView(parent) {
  setFocusPolicy(Qt::ClickFocus);
  setAccessibleName(tr("Camera tile"));
}

bool QTPlayerViewSubclass::event(QEvent* event) {
  if (event->type() == QEvent::ToolTipChange) describeState();
  return MovieView::event(event);
}

void QTPlayerViewSubclass::describeState() {
  QStringList parts;
  if (isRecordingCam_) parts << tr("recording");
  if (isAlarmCam_) {
    if (!noMotionSource_.isEmpty())
      parts << tr("motion alarm on, but no motion source: %1").arg(noMotionSource_);
    else if (!motionSource_.isEmpty())
      parts << tr("motion alarm on (%1)").arg(motionSource_);
    else
      parts << tr("motion alarm on");
  }
  if (!recordingFailure_.isEmpty()) parts << tr("recording failed: %1").arg(recordingFailure_);
  QString text = parts.join(QStringLiteral(", "));
  if (!toolTip().isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral(". ")) + toolTip();
  if (text != accessibleDescription()) setAccessibleDescription(text);
}

void QTPlayerViewSubclass::setMotionSource(const QString& source, const QString& noSource) {
  if (source == motionSource_ && noSource == noMotionSource_) return;
  motionSource_ = source;
  noMotionSource_ = noSource;
  describeState();
  update();
}

uint16_t QTPlayerViewSubclass::keyCodeFor(int qtKey) {
  if (qtKey == Qt::Key_Escape) return kKeyCodeEscape;
  return uint16_t(qtKey & 0xffff);
}

void QTPlayerViewSubclass::paintEvent(QPaintEvent* event) {
  MovieView::paintEvent(event);
  if (isAlarmCam_ && !noMotionSource_.isEmpty()) paintNoMotionSource();
  if (!isUndefined_) return;
  QPainter p(this);
  QFont font(QStringLiteral("Lucida Grande"));
  font.setPointSizeF(22);
  p.setFont(font);
  p.setPen(QColor::fromRgbF(1, 1, 1));
  const QRectF r = rect();
  const QFontMetricsF metrics(font);
  const QString word = QStringLiteral("Undefined");
  const qreal tw = metrics.horizontalAdvance(word);
  const qreal th = metrics.height();
  // Centred on the view's middle in a box as wide as the view; a view narrower than the word
  // cuts it at the tail.
  const QString shown = metrics.elidedText(word, Qt::ElideRight, r.width());
  p.drawText(QRectF(r.x() + r.width() * 0.5 - tw * 0.5, r.y() + r.height() * 0.5 - th * 0.5, r.width(), th),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

// A line along the tile's foot, on a dark band so that it reads over any picture.
void QTPlayerViewSubclass::paintNoMotionSource() {
  QPainter p(this);
  QFont font = p.font();
  font.setPointSizeF(std::max(7.0, std::min(11.0, height() / 20.0)));
  p.setFont(font);
  const QFontMetricsF metrics(font);
  const QString text = metrics.elidedText(tr("No motion source"), Qt::ElideRight, width() - 8);
  const QRectF band(0, height() - metrics.height() - 6, width(), metrics.height() + 6);
  p.fillRect(band, QColor(0, 0, 0, 160));
  p.setPen(QColor(255, 200, 80));
  p.drawText(band.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void QTPlayerViewSubclass::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (eventDelegate_) eventDelegate_->mousePressed(1, this);
}

void QTPlayerViewSubclass::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (eventDelegate_) eventDelegate_->mousePressed(2, this);
}

void QTPlayerViewSubclass::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (eventDelegate_) eventDelegate_->keyPressed(keyCodeFor(event->key()), this);
}

}  // namespace gw
