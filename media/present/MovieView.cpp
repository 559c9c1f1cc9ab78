#include "media/present/MovieView.h"

#include <QCoreApplication>

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace gw {

MovieView::MovieView(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted in paintEvent: Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  patience_.setSingleShot(true);
  connect(&patience_, &QTimer::timeout, this, [this] {
    failed(QStringLiteral("no picture within %1 s").arg(patience_.interval() / 1000.0, 0, 'g', 3));
  });
}

MovieView::~MovieView() = default;

void MovieView::setMovie(std::shared_ptr<Movie> movie) {
  cancelChange();
  if (watched_) stopWatching();
  // Another movie (another camera, or the same one connected anew) starts whole; a change
  // between a camera's streams (changeMovie) keeps the zoom.
  if (movie != movie_) {
    backdrop_ = QImage();
    if (zoom_.reset()) emit zoomChanged(zoom_.factor());
  }
  showMovie(std::move(movie));
}

void MovieView::showMovie(std::shared_ptr<Movie> movie) {
  if (movie == movie_) return;
  disconnect(frameConnection_);
  disconnect(stateConnection_);
  movie_ = std::move(movie);
  if (movie_) {
    frameConnection_ = connect(movie_.get(), &Movie::frameAvailable, this,
                               qOverload<>(&QWidget::update));
    stateConnection_ = connect(movie_.get(), &Movie::stateChanged, this,
                               qOverload<>(&QWidget::update));
    tellMovieTheSize();
  }
  update();
}

void MovieView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  tellMovieTheSize();
  // The same part at another size may need another stream's pixels (full screen and back).
  if (zoom_.isZoomed()) emit zoomChanged(zoom_.factor());
}

void MovieView::tellMovieTheSize() {
  const QSize pixels = size() * devicePixelRatioF();
  for (Movie* m : {movie_.get(), next_.get()}) {
    if (!m) continue;
    m->setTargetSize(pixels);
    m->setVisiblePart(zoom_.visiblePart());
  }
}

void MovieView::changeMovie(std::shared_ptr<Movie> next, std::chrono::milliseconds patience) {
  cancelChange();
  if (watched_) stopWatching();
  if (!next || next == movie_) return;
  if (!movie_ || movie_->currentFrame().isNull()) {
    // Nothing to keep on the screen: the next movie is shown now, its sound as the other's.
    if (movie_) {
      next->setMuted(movie_->muted());
      next->setVolume(movie_->volume());
    }
    showMovie(next);
    watch(next, patience);
    emit movieChanged();
    return;
  }
  next_ = std::move(next);
  next_->setMuted(true);  // heard once it is seen
  tellMovieTheSize();     // its first picture is already the view's size and part
  watch(next_, patience);
}

void MovieView::cancelChange() {
  if (!next_) return;
  stopWatching();
  next_.reset();  // never from inside its own signal: only the view's owner and setMovie call this
}

void MovieView::watch(const std::shared_ptr<Movie>& movie, std::chrono::milliseconds patience) {
  watched_ = movie.get();
  watchedFrame_ = connect(movie.get(), &Movie::frameAvailable, this, [this] {
    if (!watched_->currentFrame().isNull()) proven();
  });
  watchedFailure_ = connect(movie.get(), &Movie::attemptFailed, this, &MovieView::failed);
  patience_.start(patience);
}

void MovieView::stopWatching() {
  disconnect(watchedFrame_);
  disconnect(watchedFailure_);
  patience_.stop();
  watched_ = nullptr;
}

void MovieView::proven() {
  stopWatching();
  if (!next_) return;  // it was shown already
  std::shared_ptr<Movie> next = std::move(next_);
  if (movie_) {
    next->setMuted(movie_->muted());
    next->setVolume(movie_->volume());
  }
  showMovie(std::move(next));  // the other one is let go here
  emit movieChanged();
}

void MovieView::failed(const QString& why) {
  stopWatching();
  // A movie shown at once stays: there is nothing better to show. One still waiting goes, but
  // not inside its own signal: once the event loop is back.
  if (std::shared_ptr<Movie> dropped = std::move(next_))
    QTimer::singleShot(0, this, [dropped = std::move(dropped)] {});
  emit changeFailed(why);
}

QString MovieView::stateText() const {
  if (!movie_) return {};
  if (movie_->currentFrame().isNull()) return connectionText(*movie_);
  // The last picture of a lost stream stays up, but it is no live picture: the tile says so.
  // (A first picture may come a moment before the Playing report: no "Connecting…" over it.)
  if (movie_->state() == MovieState::Reconnecting || !movie_->openError().sentence().empty())
    return connectionText(*movie_);
  return {};
}

QString MovieView::connectionText(const Movie& movie) {
  const std::string_view sentence = movie.openError().sentence();
  if (!sentence.empty() && movie.state() != MovieState::Stopped)
    return QCoreApplication::translate("gw::OpenError", std::string(sentence).c_str());
  switch (movie.state()) {
    case MovieState::Connecting: return tr("Connecting…");
    case MovieState::Reconnecting: return tr("Reconnecting…");
    case MovieState::Playing: return movie.soundOnly() ? tr("Sound only") : QString();
    case MovieState::Stopped: return {};
  }
  return {};
}

namespace {

// `picture`'s shape as large as fits in `area`, centred on whole pixels.
QRectF fitted(QSizeF picture, const QRectF& area) {
  const QSizeF shown = picture.isEmpty() ? area.size() : picture.scaled(area.size(), Qt::KeepAspectRatio);
  return {QPointF(area.x() + std::round((area.width() - shown.width()) / 2.0),
                  area.y() + std::round((area.height() - shown.height()) / 2.0)),
          shown};
}

}  // namespace

QRectF MovieView::pictureRect() const {
  return fitted(movie_ ? QSizeF(movie_->pictureSize()) : QSizeF(), rect());
}

QRectF MovieView::visibleSource() const {
  if (!movie_ || movie_->pictureSize().isEmpty()) return {};
  return zoom_.visibleSource(movie_->pictureSize());
}

QImage MovieView::wholePicture() const {
  if (!movie_) return {};
  const QImage& newest = movie_->currentFrame();
  if (!newest.isNull() && movie_->currentFramePart() == FrameSlot::kWholePicture) return newest;
  return backdropPart_ == FrameSlot::kWholePicture ? backdrop_ : QImage();
}

bool MovieView::zoomAt(double ratio, QPointF at) {
  const QRectF picture = pictureRect();
  if (picture.isEmpty()) return false;
  const QPointF fraction((at.x() - picture.x()) / picture.width(), (at.y() - picture.y()) / picture.height());
  const QImage before = movie_ ? movie_->currentFrame() : QImage();
  const QRectF beforePart = movie_ ? movie_->currentFramePart() : FrameSlot::kWholePicture;
  if (!zoom_.zoomBy(ratio, fraction)) return false;
  // The picture shown until now stays beneath the coming ones, unless the one kept shows more.
  if (!before.isNull() && (backdrop_.isNull() || beforePart.contains(backdropPart_))) {
    backdrop_ = before;
    backdropPart_ = beforePart;
  }
  zoomed();
  return true;
}

bool MovieView::panBy(QPointF delta) {
  const QRectF picture = pictureRect();
  if (picture.isEmpty() || !zoom_.pan({delta.x() / picture.width(), delta.y() / picture.height()})) return false;
  zoomed();
  return true;
}

bool MovieView::resetZoom() {
  if (!zoom_.reset()) return false;
  zoomed();
  return true;
}

void MovieView::zoomed() {
  tellMovieTheSize();
  update();
  emit zoomChanged(zoom_.factor());
}

QRectF MovieView::drawPart(QPainter& painter, const QImage& image, const QRectF& part, const QRectF& target) {
  const QRectF visible = zoom_.visiblePart();
  const QRectF shown = visible & part;
  if (shown.isEmpty() || part.isEmpty()) return {};
  const double sx = image.width() / part.width(), sy = image.height() / part.height();
  const QRectF source((shown.x() - part.x()) * sx, (shown.y() - part.y()) * sy, shown.width() * sx, shown.height() * sy);
  const double tx = target.width() / visible.width(), ty = target.height() / visible.height();
  QRectF into(target.x() + (shown.x() - visible.x()) * tx, target.y() + (shown.y() - visible.y()) * ty,
              shown.width() * tx, shown.height() * ty);
  // A picture made for this part at this size is copied, not scaled by a hair.
  const QSizeF logical = source.size() / devicePixelRatioF();
  if (std::abs(logical.width() - into.width()) <= 1 && std::abs(logical.height() - into.height()) <= 1)
    into = QRectF(into.topLeft(), logical);
  painter.drawImage(into, image, source);
  return into;
}

void MovieView::drawMovieFrame(QPainter& painter) {
  const QRect area = rect();
  const QImage* frame = movie_ ? &movie_->currentFrame() : nullptr;
  if (!frame || frame->isNull()) {
    painter.fillRect(area, Qt::black);
    const QString text = stateText();
    if (!text.isEmpty()) {
      painter.setPen(Qt::white);
      painter.drawText(area, Qt::AlignCenter, text);
    }
    return;
  }
  const QRectF part = movie_->currentFramePart();
  if (zoom_.isZoomed() || part != FrameSlot::kWholePicture) {
    // The visible part, drawn where the whole picture would be; the picture from before the
    // zoom fills what the newest one does not cover yet (a step out, a pan).
    painter.fillRect(area, Qt::black);
    const QSizeF picture(frame->width() / part.width(), frame->height() / part.height());
    const QRectF target = fitted(picture, area);
    if (!backdrop_.isNull() && !part.contains(zoom_.visiblePart()))
      drawPart(painter, backdrop_, backdropPart_, target);
    drawPart(painter, *frame, part, target);
  } else {
    backdrop_ = QImage();  // the whole picture again: nothing to keep
    // The worker scales to our size once; only right after a resize, until a picture of the new
    // size arrives, does the painter have to scale.
    const QSizeF logical = QSizeF(frame->size()) / devicePixelRatioF();
    QSizeF shown = logical;
    if (logical.width() > area.width() + 1 || logical.height() > area.height() + 1 ||
        (logical.width() < area.width() - 1 && logical.height() < area.height() - 1)) {
      shown = logical.scaled(area.size(), Qt::KeepAspectRatio);
    }
    const QRectF target(QPointF(std::round((area.width() - shown.width()) / 2.0),
                                std::round((area.height() - shown.height()) / 2.0)),
                        shown);
    // Black only where the picture does not cover the view.
    const QRegion bars = QRegion(area) - QRegion(target.toAlignedRect());
    for (const QRect& bar : bars) painter.fillRect(bar, Qt::black);
    if (shown == QSizeF(frame->size()))
      painter.drawImage(target.topLeft(), *frame);  // a plain copy of the pixels
    else
      painter.drawImage(target, *frame);
  }
  const QString text = stateText();
  if (text.isEmpty()) return;
  // Over a picture that no longer moves: a dark band across the middle, the state in it.
  const int bandHeight = painter.fontMetrics().height() * 2;
  const QRect band(area.left(), area.center().y() - bandHeight / 2, area.width(), bandHeight);
  painter.fillRect(band, QColor(0, 0, 0, 180));
  painter.setPen(Qt::white);
  painter.drawText(band, Qt::AlignCenter, text);
}

void MovieView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawMovieFrame(painter);
}

}  // namespace gw
