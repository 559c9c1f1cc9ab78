#pragma once
// A live movie: one camera stream (or file) decoded on a worker thread of its own, its newest
// picture ready for a MovieView, its sound played when it can be heard. It heals itself: a
// stream that cannot be opened, stalls or ends is opened again after a pause that grows from
// one second to half a minute and starts short again once pictures flowed.
//
// A Movie lives on the main thread; every public call is made there and returns at once.
#include <QObject>
#include <QSize>
#include <QUrl>
#include <atomic>
#include <memory>
#include <optional>

#include "media/decode/PictureMotion.h"
#include "media/present/FrameSlot.h"
#include "media/MovieTypes.h"

namespace gw {

class MovieWorker;

class Movie : public QObject {
  Q_OBJECT

 public:
  using State = MovieState;

  // A quick look at the address, without any network: rtsp, rtsps, http and https with a host,
  // or file with a path.
  static bool canInitWithURL(const QUrl& url);
  // Returns at once (null when canInitWithURL is false); the worker starts connecting in the
  // background and the movie plays as soon as pictures arrive.
  static std::shared_ptr<Movie> movieWithURL(const QUrl& url);
  static std::shared_ptr<Movie> movieWithURL(const QUrl& url, MovieOptions options);

  ~Movie() override;  // stops the worker; returns within milliseconds

  QUrl url() const { return url_; }
  // The packets this movie receives, for whoever records them (any thread).
  const std::shared_ptr<PacketFeed>& packetFeed() const { return feed_; }
  State state() const { return state_; }

  // play() connects again after pause(); pause() closes the connection (state Stopped).
  void play();
  void pause();

  bool muted() const { return muted_; }
  void setMuted(bool muted);
  float volume() const { return volume_; }
  void setVolume(float volume);  // clamped to 0.0 … 1.0

  // The size pictures are scaled to (keeping their aspect ratio inside it), in device pixels.
  // An empty size keeps the stream's own size.
  void setTargetSize(QSize size);
  // The part of the picture to scale into the target size, in fractions of the whole picture
  // (a zoomed view: only what it shows is converted and scaled, from the stream's full
  // pictures). FrameSlot::kWholePicture, the default, is all of it. Pictures already on their way keep
  // the part they were made for: currentFramePart() says which.
  void setVisiblePart(QRectF part);

  // Looks for motion in the picture itself on the worker (media/decode/PictureMotion.h), with
  // these settings; nothing: stops looking (the default). motionFound follows each find, at
  // most once a second.
  void watchForMotion(std::optional<PictureMotionSettings> settings);
  bool watchesForMotion() const { return watchingMotion_; }

  // The newest picture: takes it from the worker if one came since the last call. Null before
  // the first picture and after pause().
  const QImage& currentFrame();
  std::uint64_t currentFrameSequence() const { return slot_.frontSequence(); }
  // The part of the picture currentFrame() shows (fractions of the whole picture).
  const QRectF& currentFramePart() const { return slot_.frontPart(); }

  MovieStats stats() const;
  // The stream's own picture size as shown (its pixels, corrected for non-square ones), known
  // from its first picture on; empty before. Whether the stream has sound, known once it opened.
  QSize pictureSize() const;
  std::optional<bool> hasSound() const;
  // The stream has sound and no picture (a sound-only camera): it plays its sound, and plays
  // (state Playing) from its first sound on, with no picture ever.
  bool soundOnly() const;

  // Playing a file made with MovieOptions::fileControls (a stream ignores these). Positions are milliseconds from the
  // file's start. The worker takes each call at once, also while it waits for a picture's time.
  //
  // The picture at `positionMs` next: the first at or after it, decoded from the key picture
  // before it (the last picture when the position lies beyond the end). A held movie shows it
  // and stays held.
  void seek(std::int64_t positionMs);
  // Held, the file keeps its place and its picture and reads nothing; played again, it goes on
  // from there. A movie held from the start still shows its first picture (or the one sought):
  // ready to follow another without a gap.
  void setHeld(bool held);
  bool held() const { return held_; }
  // One picture on (+1) or back (-1, the picture before, not the key picture before); held.
  void step(int direction);
  // The pace against the file's timestamps, 1/4 to 16; sound plays at 1 only.
  void setSpeed(double speed);
  double speed() const { return speed_; }
  // The position of the newest picture handed over; -1 before the first.
  std::int64_t position() const { return slot_.newestPosition(); }

  // Why the last attempts failed to open, from the first of them that failed so (kind None
  // again once an attempt gets past its open, and before any failed). Where the user can mend
  // it (the camera turned the user name and password down, or asked for credentials the movie
  // does not have; nothing answers at the address; its host name is unknown) the tile shows
  // its sentence.
  const OpenError& openError() const { return openError_; }

 signals:
  void stateChanged(gw::MovieState state);
  // A new picture is waiting. At most one of these is pending at any time however fast the
  // worker decodes.
  void frameAvailable();
  // A file ran out: its last picture is shown, and it holds there until a seek or a step back.
  // `damaged`: its reading ended on damaged data, or it does not open or has no picture.
  void reachedEnd(bool damaged);
  // An attempt to connect ended before a picture of it was shown (the movie tries again after
  // its pause); `why` in the tile's words ("Camera does not answer", "the stream has no picture").
  void attemptFailed(const QString& why);
  // Motion was found in the picture (watchForMotion).
  void motionFound();

 private:
  Movie(const QUrl& url, MovieOptions options);
  void onWorkerState(MovieState state, std::uint64_t epoch);
  void setState(State state);

  const QUrl url_;
  std::shared_ptr<PacketFeed> feed_;
  State state_ = State::Connecting;  // main thread
  bool hadVideo_ = false;            // main thread
  OpenError openError_;              // main thread
  bool muted_ = false;               // main thread
  float volume_ = 1.0f;              // main thread
  bool watchingMotion_ = false;      // main thread
  std::uint64_t epoch_ = 0;          // main thread: counts play/pause
  bool held_ = false;                // main thread
  double speed_ = 1.0;               // main thread
  std::atomic<bool> wakePending_{false};  // worker sets, main clears
  FrameSlot slot_;
  std::unique_ptr<MovieWorker> worker_;  // last: destroyed first
};

}  // namespace gw
