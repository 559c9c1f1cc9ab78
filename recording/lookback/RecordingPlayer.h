#pragma once
// Plays one camera's recordings as one stretch of time: a moment of the day picks the file
// that holds it and the place in that file; at a file's end the next one follows from the
// moment the first one ended (files of a roll-over overlap by seconds), already opened and
// holding its first picture, so no gap shows. Paused, stepped, sought, faster or slower, with
// the sound as the wall plays it.
//
// Each file plays through the media room (a Movie with fileControls); the player hands the
// movie it plays to the view it was given. Main thread only.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <memory>
#include <vector>

#include "recording/lookback/RecordingCatalog.h"

namespace gw {

class Movie;
class MovieView;

class RecordingPlayer : public QObject {
  Q_OBJECT

 public:
  // The speeds offered, slowest first; +/- move along them.
  static const std::vector<double>& speeds();

  explicit RecordingPlayer(MovieView* view, QObject* parent = nullptr);
  ~RecordingPlayer() override;

  // The camera's recordings (those that cannot play are left out); what plays goes on playing
  // when it is still among them.
  void setRecordings(const std::vector<Recording>& recordings);
  const std::vector<Recording>& recordings() const { return recordings_; }

  // Shows the moment `wallMs` (ms since the epoch): in the file that holds it, or at the start
  // of the next recording after it; plays from there when `play`.
  void playAt(qint64 wallMs, bool play);
  void setPlaying(bool playing);
  bool playing() const { return playing_; }
  void step(int direction);           // one picture on or back; pauses
  void skip(qint64 ms);                // forward or back by `ms`
  void toStart();                     // the first recording's start
  void toEnd();                       // the last recording's last picture
  void faster();
  void slower();
  double speed() const { return speed_; }
  void setVolume(float volume);
  void setMuted(bool muted);
  float volume() const { return volume_; }
  bool muted() const { return muted_; }

  // The moment shown (ms since the epoch), -1 before a picture; the file it is in.
  qint64 position() const;
  const Recording* current() const;
  bool active() const { return bool(movie_); }

 signals:
  void positionChanged(qint64 wallMs);
  void stateChanged();  // playing, speed, the file, or the end of the recordings
  // A file played badly (it ends before its length, or cannot be read): in the user's words,
  // once per file.
  void problem(const QString& text);
  // The last recording ended.
  void finished();

 private:
  std::shared_ptr<Movie> open(const Recording& recording, qint64 offsetMs, bool held);
  void show(int index, qint64 offsetMs);
  void follow(std::shared_ptr<Movie> movie);
  void prepareNext();
  void onFrame();
  void onEnded(bool damaged);
  int indexAt(qint64 wallMs) const;   // the file that holds the moment; -1 for none
  int nextAfter(int index) const;     // the file that follows it; -1 for none

  QPointer<MovieView> view_;
  std::vector<Recording> recordings_;
  int index_ = -1;                    // the file of movie_
  std::shared_ptr<Movie> movie_;
  int nextIndex_ = -1;                // the file of next_, opened and held near movie_'s end
  std::shared_ptr<Movie> next_;
  qint64 nextOffsetMs_ = 0;
  bool playing_ = false;
  double speed_ = 1.0;
  float volume_ = 1.0f;
  bool muted_ = false;
  qint64 lastPosition_ = -1;
  QSet<QString> told_;                // files whose problem was told
};

}  // namespace gw
