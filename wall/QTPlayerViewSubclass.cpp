#include "wall/QTPlayerViewSubclass.h"

#include "wall/IQTPlayerViewDelegate.h"
#include "wall/TileAccessibility.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace gw {

QTPlayerViewSubclass::QTPlayerViewSubclass(QWidget* parent) : MovieView(parent) {
  installTileAccessibility();
  setFocusPolicy(Qt::ClickFocus);
  connect(this, &MovieView::zoomChanged, this, &QTPlayerViewSubclass::showZoom);
}

void QTPlayerViewSubclass::showZoom() {
  // A zoomed picture can be dragged: the pointer says so.
  if (!dragFrom_) {
    if (zoom().isZoomed())
      setCursor(Qt::OpenHandCursor);
    else
      unsetCursor();
  }
  describeState();
}

QString QTPlayerViewSubclass::zoomText() const {
  if (!zoom().isZoomed()) return {};
  return tr("zoomed to %1\u00D7").arg(QString::number(std::round(zoomFactor() * 10) / 10));
}

void QTPlayerViewSubclass::setMovie(std::shared_ptr<Movie> movie) {
  disconnect(movieState_);
  if (movie) movieState_ = connect(movie.get(), &Movie::stateChanged, this, [this] { describeState(); });
  MovieView::setMovie(std::move(movie));
  describeState();
}

void QTPlayerViewSubclass::setIsSelected(bool v) {
  if (isSelected_ == v) return;
  isSelected_ = v;
  QAccessible::State changed;
  changed.selected = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

void QTPlayerViewSubclass::setCamIndex(int v) {
  camIndex_ = v;
  QAccessibleEvent event(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

void QTPlayerViewSubclass::setCameraName(const QString& name) {
  if (cameraName_ == name) return;
  cameraName_ = name;
  QAccessibleEvent event(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
  update();
}

void QTPlayerViewSubclass::setNameShown(bool shown) {
  if (isNameShown_ == shown) return;
  isNameShown_ = shown;
  update();
}

QString QTPlayerViewSubclass::connectionStatus() const {
  if (!isConnectedCam_) return tr("No camera is connected");
  const Movie* m = movie().get();
  if (!m) return tr("Connecting…");  // the slot waits for its password from the keyring
  const QString text = MovieView::connectionText(*m);
  if (!text.isEmpty()) return text;
  return m->state() == MovieState::Playing ? tr("Camera is connected") : tr("No camera is connected");
}

QString QTPlayerViewSubclass::accessibleTileName() const {
  const QString name = cameraName_.isEmpty() ? tr("Undefined") : cameraName_;
  return tr("Camera tile %1: %2").arg(tilePosition()).arg(name);
}

QString QTPlayerViewSubclass::stateDescription() const {
  QStringList parts;
  parts << (isUndefined_ ? tr("no camera address") : connectionStatus());
  if (!isUndefined_ && !streamText_.isEmpty()) parts << streamText_;  // which stream, at what size
  if (!isUndefined_ && zoom().isZoomed()) parts << zoomText();
  if (isRecordingCam_) parts << (recordingFailure_.isEmpty() ? tr("recording") : tr("recording failed: %1").arg(recordingFailure_));
  // An armed alarm without a motion source, or that gets no events, says why, as the tile's
  // strip does; one that works names its source.
  if (isAlarmCam_) {
    if (!noMotionSource_.isEmpty())
      parts << tr("motion alarm on, but no motion source: %1").arg(noMotionSource_);
    else if (!alarmTrouble_.isEmpty())
      parts << tr("motion alarm on, no motion events: %1").arg(alarmTrouble_);
    else if (!motionSource_.isEmpty())
      parts << tr("motion alarm on (%1)").arg(motionSource_);
    else
      parts << tr("motion alarm on");
  }
  return parts.join(QStringLiteral(", "));
}

QString QTPlayerViewSubclass::alarmNotice() const {
  if (!noMotionSource_.isEmpty()) return tr("No motion source: %1").arg(noMotionSource_);
  return alarmTrouble_;
}

void QTPlayerViewSubclass::describeState() {
  const QString now = stateDescription();
  if (now == describedAs_) return;
  describedAs_ = now;
  setAccessibleDescription(now);  // which tells a screen reader
  update();  // the name label's marks follow the recording and alarm
}

void QTPlayerViewSubclass::setMotionSource(const QString& source, const QString& noSource) {
  if (source == motionSource_ && noSource == noMotionSource_) return;
  motionSource_ = source;
  noMotionSource_ = noSource;
  describeState();  // repaints when the description, and so the alarm strip, changed
}

uint16_t QTPlayerViewSubclass::keyCodeFor(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Escape: return kKeyCodeEscape;
    case Qt::Key_Return: return kKeyCodeReturn;
    case Qt::Key_Enter: return kKeyCodeEnter;
    case Qt::Key_F11: return kKeyCodeF11;
    case Qt::Key_Left: return kKeyCodeLeft;
    case Qt::Key_Right: return kKeyCodeRight;
    case Qt::Key_Up: return kKeyCodeUp;
    case Qt::Key_Down: return kKeyCodeDown;
    default: return kKeyCodeNone;
  }
}

void QTPlayerViewSubclass::paintEvent(QPaintEvent* event) {
  MovieView::paintEvent(event);
  QPainter p(this);
  if (isAlarmCam_) {
    if (const QString notice = alarmNotice(); !notice.isEmpty()) drawAlarmTrouble(p, notice);
  }
  if (hasFocus()) {
    // Where the arrow keys act: a dotted line inside the selection frame.
    QPen pen(QColor(255, 255, 255, 200), 2, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
  }
  if (!isUndefined_) {
    if (isNameShown_) drawNameLabel(p);
    if (soundOnly()) drawSoundOnlyName(p);
    return;
  }
  QFont font(QStringLiteral("Lucida Grande"));
  font.setPointSizeF(22);
  p.setFont(font);
  p.setPen(QColor::fromRgbF(1, 1, 1));
  const QRectF r = rect();
  const QFontMetricsF metrics(font);
  const QString word = tr("Undefined");
  const qreal th = metrics.height();
  // Centred on the view's middle in a box as wide as the view; a view narrower than the word
  // cuts it at the tail, and what is left is centred (the whole word's width would push its
  // start off the view's left edge).
  const QString shown = metrics.elidedText(word, Qt::ElideRight, r.width());
  const qreal tw = metrics.horizontalAdvance(shown);
  p.drawText(QRectF(r.x() + r.width() * 0.5 - tw * 0.5, r.y() + r.height() * 0.5 - th * 0.5, r.width(), th),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

bool QTPlayerViewSubclass::soundOnly() const {
  const Movie* m = movie().get();
  return m && m->soundOnly() && m->state() == MovieState::Playing;
}

// A camera heard and never seen: under the "Sound only" in the middle of the black tile, whose
// camera it is, whether or not the names are shown in the corner.
void QTPlayerViewSubclass::drawSoundOnlyName(QPainter& p) {
  if (cameraName_.isEmpty()) return;
  p.save();
  p.setPen(Qt::white);
  const QRect below(0, height() / 2 + p.fontMetrics().height() / 2, width(), p.fontMetrics().height() * 2);
  p.drawText(below, Qt::AlignHCenter | Qt::AlignTop,
             p.fontMetrics().elidedText(cameraName_, Qt::ElideRight, width() - 8));
  p.restore();
}

// The camera's name in the top right corner (cameras often draw their own name and clock at the
// top left, and a time strip along the bottom), white on a dark translucent plate so that it reads
// on a dark picture and a bright one alike, with a red dot while the slot records (amber while
// its recording fails) and an amber ring while its motion alarm is on.
void QTPlayerViewSubclass::drawNameLabel(QPainter& p) {
  if (cameraName_.isEmpty() || width() < 48 || height() < 24) return;
  QFont font = p.font();
  font.setPixelSize(qBound(10, height() / 18, 16));
  font.setBold(true);
  p.setFont(font);
  const QFontMetricsF metrics(font);
  const qreal pad = 4, mark = metrics.height() * 0.55, gap = 4;
  const int marks = (isRecordingCam_ ? 1 : 0) + (isAlarmCam_ ? 1 : 0);
  const qreal marksWidth = marks * (mark + gap);
  // At most half the tile, so that a long name leaves the picture's own corner free.
  const qreal room = width() * 0.5 - 2 * pad - marksWidth;
  const QString text = metrics.elidedText(cameraName_, Qt::ElideRight, room);
  const qreal plateWidth = metrics.horizontalAdvance(text) + 2 * pad + marksWidth;
  const QRectF plate(width() - 6 - plateWidth, 6, plateWidth, metrics.height() + 2 * pad / 2);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 160));
  p.drawRoundedRect(plate, 3, 3);
  qreal x = plate.x() + pad;
  const qreal cy = plate.center().y();
  if (isRecordingCam_) {
    p.setBrush(recordingFailure_.isEmpty() ? QColor(230, 30, 30) : QColor(255, 166, 0));
    p.drawEllipse(QRectF(x, cy - mark / 2, mark, mark));
    x += mark + gap;
  }
  if (isAlarmCam_) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 166, 0), 2));
    p.drawEllipse(QRectF(x + 1, cy - mark / 2 + 1, mark - 2, mark - 2));
    p.setPen(Qt::NoPen);
    x += mark + gap;
  }
  p.setPen(Qt::white);
  p.drawText(QRectF(x, plate.y(), plate.right() - x, plate.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
  p.restore();
}

void QTPlayerViewSubclass::focusInEvent(QFocusEvent* event) {
  MovieView::focusInEvent(event);
  update();
}

void QTPlayerViewSubclass::focusOutEvent(QFocusEvent* event) {
  MovieView::focusOutEvent(event);
  update();
}

// A strip along the bottom edge, readable over any picture: the sentence cut at the tail when
// the tile is narrow (the tooltip holds it whole).
void QTPlayerViewSubclass::drawAlarmTrouble(QPainter& p, const QString& notice) {
  const QFontMetrics metrics(font());
  const int height = metrics.height() + 6;
  const QRect strip(0, this->height() - height, width(), height);
  p.save();
  p.fillRect(strip, QColor(0, 0, 0, 170));
  p.setPen(QColor(255, 210, 90));
  p.drawText(strip.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
             metrics.elidedText(notice, Qt::ElideRight, strip.width() - 12));
  p.restore();
}

void QTPlayerViewSubclass::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton && zoom().isZoomed()) {
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
  }
  if (eventDelegate_) eventDelegate_->mousePressed(1, this);
}

void QTPlayerViewSubclass::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_ || !(event->buttons() & Qt::LeftButton)) {
    MovieView::mouseMoveEvent(event);
    return;
  }
  event->accept();
  panBy(event->position() - *dragFrom_);
  dragFrom_ = event->position();
}

void QTPlayerViewSubclass::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragFrom_) {
    MovieView::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  dragFrom_.reset();
  showZoom();
}

// The wheel zooms about the pointer: one notch is one step (a finer wheel, a part of one).
void QTPlayerViewSubclass::wheelEvent(QWheelEvent* event) {
  const int notches = event->angleDelta().y();
  if (notches == 0 || isUndefined_ || !movie()) {
    MovieView::wheelEvent(event);
    return;
  }
  event->accept();
  zoomAt(std::pow(PictureZoom::kStep, notches / 120.0), event->position());
}

// Qt delivers an ordinary press before the double-click event, so one double click reaches the
// delegate as count 1, then count 2.
void QTPlayerViewSubclass::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (eventDelegate_) eventDelegate_->mousePressed(2, this);
}

void QTPlayerViewSubclass::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (eventDelegate_) eventDelegate_->keyPressed(keyCodeFor(event->key()), this);
}

}  // namespace gw
