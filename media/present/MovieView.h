#pragma once
// Shows a Movie: its newest picture, drawn at 1:1 and centred on a black background (a picture
// of another shape than the view gets black bars, never stretched), or the movie's state
// ("Connecting…", "Reconnecting…") while no picture flows (over the last picture once a stream
// is lost). Without a movie it is plain black. Subclasses draw over it by calling
// drawMovieFrame from their paintEvent.
//
// It can change movies without a black picture (changeMovie): the next movie plays unseen and
// unheard until its first whole picture, and only then takes the place of the one shown.
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>

#include "media/Movie.h"

namespace gw {

class MovieView : public QWidget {
  Q_OBJECT

 public:
  explicit MovieView(QWidget* parent = nullptr);
  ~MovieView() override;

  // Shows `movie` at once (null: plain black); a change still waiting is forgotten.
  void setMovie(std::shared_ptr<Movie> movie);
  const std::shared_ptr<Movie>& movie() const { return movie_; }

  // How long changeMovie waits for the next movie's first picture by default: longer than the
  // key-frame interval of nearly every camera, plus its connection.
  static constexpr std::chrono::milliseconds kChangePatience{15000};

  // Shows `next` in place of the current movie without a black picture (a tile changing between
  // a camera's two streams). The current movie's picture stays up until `next` has decoded its
  // first whole picture; then `next` takes over, with the current movie's mute and volume
  // (movieChanged), and the view lets the other one go. Until then `next` is silent. When `next`
  // fails first (an attempt of it ends without a picture, or none comes within `patience`), the
  // view lets it go, the current movie stays, and changeFailed says why.
  // With no picture to keep, `next` takes over at once (movieChanged) and is still watched until
  // its first picture: a failure then is told the same way, and it stays shown.
  void changeMovie(std::shared_ptr<Movie> next, std::chrono::milliseconds patience = kChangePatience);
  // Forgets a change still waiting for its first picture; the current movie stays.
  void cancelChange();
  // The movie waiting to take over, or null.
  const std::shared_ptr<Movie>& nextMovie() const { return next_; }

  // The text drawn for the movie's state: alone while there is no picture, over the last one
  // when the stream was lost or attempts fail for a reason the user can mend; empty while
  // pictures flow or there is no movie.
  QString stateText() const;
  // What `movie`'s connection is doing, in the words the tile shows ("Connecting…", or the
  // sentence of the failed open the user can mend: "Wrong user name or password"); empty while
  // pictures flow or it is stopped. Whoever else reports the connection (the control panel)
  // reads it here, so that both always agree.
  static QString connectionText(const Movie& movie);

 signals:
  // A movie given to changeMovie is now the one shown (movie()).
  void movieChanged();
  // A movie given to changeMovie failed before its first picture; `why` in the tile's words.
  void changeFailed(const QString& why);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Fills `painter`'s whole view: background, the newest picture or the state text.
  void drawMovieFrame(QPainter& painter);

 private:
  void tellMovieTheSize();
  void showMovie(std::shared_ptr<Movie> movie);
  // Watching `movie` until its first picture (then proven) or its failure.
  void watch(const std::shared_ptr<Movie>& movie, std::chrono::milliseconds patience);
  void stopWatching();
  void proven();
  void failed(const QString& why);

  std::shared_ptr<Movie> movie_;
  QMetaObject::Connection frameConnection_;
  QMetaObject::Connection stateConnection_;
  std::shared_ptr<Movie> next_;    // waits, unseen, for its first picture
  Movie* watched_ = nullptr;       // next_, or movie_ when it took over at once; not owned
  QMetaObject::Connection watchedFrame_;
  QMetaObject::Connection watchedFailure_;
  QTimer patience_;
};

}  // namespace gw
