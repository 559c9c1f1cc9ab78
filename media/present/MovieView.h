#pragma once
// Shows a Movie: its newest picture, drawn at 1:1 and centred on a black background, or the
// movie's state ("Connecting…", "Reconnecting…") while no picture flows (over the last picture
// once a stream is lost). Without a movie it
// is plain black. Subclasses draw over it by calling drawMovieFrame from their paintEvent.
#include <QWidget>
#include <memory>

#include "media/Movie.h"

namespace gw {

class MovieView : public QWidget {
  Q_OBJECT

 public:
  explicit MovieView(QWidget* parent = nullptr);
  ~MovieView() override;

  void setMovie(std::shared_ptr<Movie> movie);
  const std::shared_ptr<Movie>& movie() const { return movie_; }

  // The text drawn for the movie's state: alone while there is no picture, over the last one
  // when the stream was lost or attempts fail for a reason the user can mend; empty while
  // pictures flow or there is no movie.
  QString stateText() const;
  // What `movie`'s connection is doing, in the words the tile shows ("Connecting…", or the
  // sentence of the failed open the user can mend: "Wrong user name or password"); empty while
  // pictures flow or it is stopped. Whoever else reports the connection (the control panel)
  // reads it here, so that both always agree.
  static QString connectionText(const Movie& movie);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Fills `painter`'s whole view: background, the newest picture or the state text.
  void drawMovieFrame(QPainter& painter);

 private:
  void tellMovieTheSize();

  std::shared_ptr<Movie> movie_;
  QMetaObject::Connection frameConnection_;
  QMetaObject::Connection stateConnection_;
};

}  // namespace gw
