#include "media/present/MovieView.h"

#include <QCoreApplication>

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace gw {

MovieView::MovieView(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted in paintEvent: Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

MovieView::~MovieView() = default;

void MovieView::setMovie(std::shared_ptr<Movie> movie) {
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
}

void MovieView::tellMovieTheSize() {
  if (movie_) movie_->setTargetSize(size() * devicePixelRatioF());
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
    case MovieState::Playing:
    case MovieState::Stopped: return {};
  }
  return {};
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
