#pragma once
// Shows a Movie: its newest picture, drawn at 1:1 and centred on a black background (a picture
// of another shape than the view gets black bars, never stretched), or the movie's state
// ("Connecting…", "Reconnecting…") while no picture flows (over the last picture once a stream
// is lost). Without a movie it is plain black. Subclasses draw over it by calling
// drawMovieFrame from their paintEvent.
//
// It can change movies without a black picture (changeMovie): the next movie plays unseen and
// unheard until its first whole picture, and only then takes the place of the one shown.
//
// It can zoom into its picture (1× to 8×, PictureZoom): the movie is asked for the visible
// part only, scaled to the view's size, so a zoomed view costs what the whole picture costs.
// Until the movie's pictures of the new part come, the view shows the part from the pictures it
// has (the last one, and the picture from before the zoom began beneath it), never black.
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>

#include "media/Movie.h"
#include "media/present/PictureZoom.h"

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

  // Zoom. Points and distances are the view's own (logical pixels). The point of the picture
  // under `at` stays under it; outside the picture, the nearest edge counts. Each returns
  // whether the zoom changed (zoomChanged follows).
  const PictureZoom& zoom() const { return zoom_; }
  double zoomFactor() const { return zoom_.factor(); }
  bool zoomAt(double ratio, QPointF at);
  bool zoomAtCentre(double ratio) { return zoomAt(ratio, pictureRect().center()); }
  // Moves the picture with the pointer by `delta`, within the picture's edges.
  bool panBy(QPointF delta);
  bool resetZoom();
  // Where the whole picture is drawn at 1× (the view less its black bars), and so where the
  // visible part is drawn when zoomed; the view's rectangle before the picture's size is known.
  QRectF pictureRect() const;
  // The visible part in the pixels of the shown stream's own picture (Movie::pictureSize);
  // empty before that size is known.
  QRectF visibleSource() const;
  // The newest whole picture the view has, for whoever shows the camera's picture elsewhere (a
  // zoomed view's newest pictures show only its part): the movie's newest picture unless it is
  // a part, else the picture from before the zoom; null without one.
  QImage wholePicture() const;

 signals:
  // A movie given to changeMovie is now the one shown (movie()).
  void movieChanged();
  // A movie given to changeMovie failed before its first picture; `why` in the tile's words.
  void changeFailed(const QString& why);
  // The zoom factor or the visible part changed, or the view's size while zoomed.
  void zoomChanged(double factor);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Fills `painter`'s whole view: background, the newest picture or the state text.
  void drawMovieFrame(QPainter& painter);

 private:
  void tellMovieTheSize();
  void zoomed();
  // Draws `image`, which shows `part` of the picture, where that part lies in the visible part
  // shown in `target`; returns the rectangle it covered.
  QRectF drawPart(QPainter& painter, const QImage& image, const QRectF& part, const QRectF& target);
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
  PictureZoom zoom_;
  // The picture from before the zoom began (and the part it shows): drawn beneath the newest
  // one while that does not cover the visible part yet.
  QImage backdrop_;
  QRectF backdropPart_;
};

}  // namespace gw
