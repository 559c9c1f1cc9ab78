#include "wall/QTPlayerViewSubclass.h"

#include "wall/IQTPlayerViewDelegate.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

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
  // Why an armed alarm gets no events is in the tooltip, read out below.
  if (isAlarmCam_) parts << (alarmTrouble_.isEmpty() ? tr("motion alarm on") : tr("motion alarm on, no motion events"));
  if (!recordingFailure_.isEmpty()) parts << tr("recording failed: %1").arg(recordingFailure_);
  QString text = parts.join(QStringLiteral(", "));
  if (!toolTip().isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral(". ")) + toolTip();
  if (text != accessibleDescription()) setAccessibleDescription(text);
}

uint16_t QTPlayerViewSubclass::keyCodeFor(int qtKey) {
  if (qtKey == Qt::Key_Escape) return kKeyCodeEscape;
  return uint16_t(qtKey & 0xffff);
}

void QTPlayerViewSubclass::paintEvent(QPaintEvent* event) {
  MovieView::paintEvent(event);
  if (isAlarmCam_ && !alarmTrouble_.isEmpty()) drawAlarmTrouble();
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

// A strip along the bottom edge, readable over any picture: the sentence cut at the tail when
// the tile is narrow (the tooltip holds it whole).
void QTPlayerViewSubclass::drawAlarmTrouble() {
  QPainter p(this);
  const QFontMetrics metrics(font());
  const int height = metrics.height() + 6;
  const QRect strip(0, this->height() - height, width(), height);
  p.fillRect(strip, QColor(0, 0, 0, 170));
  p.setPen(QColor(255, 210, 90));
  p.drawText(strip.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
             metrics.elidedText(alarmTrouble_, Qt::ElideRight, strip.width() - 12));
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
