#pragma once
// One connection of a movie, from opening the stream to losing it: demuxes, decodes the
// picture, scales it once into the view's size and publishes it; passes sound packets to the
// audio track. Runs on the movie's worker thread and lives only as long as the connection.
#include <QRectF>
#include <QSize>
#include <atomic>
#include <deque>
#include <functional>
#include <string>

#include "media/decode/AudioTrack.h"
#include "media/FfmpegHandles.h"
#include "media/present/FrameSlot.h"
#include "media/MovieTypes.h"
#include "media/decode/PictureMotion.h"
#include "media/decode/PictureShrinker.h"
#include "media/source/OpenError.h"
#include "media/source/StreamSource.h"

namespace gw {

class PacketFeed;

// What a session needs from its worker. All of it is called on the worker thread.
struct SessionHost {
  const MovieOptions& options;
  FrameSlot& slot;
  std::function<bool()> quit;              // stop or pause asked for: end at once
  std::function<QSize()> targetSize;       // the view's size (empty: the picture's own)
  std::function<float()> gain;             // volume, 0 when the sound cannot be heard
  std::function<void(Clock::Duration)> sleep;  // waits, ending early on quit
  std::function<void(bool first)> published;   // a picture went into the slot
  const PictureMotionRequest& motion;          // whether to look for motion in the pictures
  std::function<void()> motionFound;           // ... and it was found
  struct Counters {
    std::atomic<std::uint64_t> videoFramesDecoded{0};
    std::atomic<std::uint64_t> audioPacketsDecoded{0};
    std::atomic<std::uint64_t> audioPacketsSkipped{0};
    // What the last session that opened found: its picture's own size as shown (width << 32 |
    // height; 0 before a picture), and whether it has sound (-1 before any opened).
    std::atomic<std::uint64_t> pictureSize{0};
    std::atomic<int> sound{-1};
    // ... and whether it had sound and no picture at all (a sound-only camera).
    std::atomic<bool> soundOnly{false};
  }& counters;
  // Files: the command asked for (its seek and step taken, so they are served once), a wait
  // until the next one comes (or quit), and the report that the file ran out.
  std::function<FileCommand()> takeFileCommand;
  std::function<void()> waitForFileCommand;
  std::function<void(bool damaged)> fileEnded;
  // The part of the picture to scale into the view's size (fractions of the whole picture).
  std::function<QRectF()> visiblePart;
  // A stream with sound and no picture: its first sound came (it plays).
  std::function<void()> soundStarted;
};

class StreamSession {
 public:
  // OpenFailed and OpenTimedOut: openError() says why; Lost, where the source knows why (a camera
  // it cut off).
  enum class End { Quit, OpenFailed, OpenTimedOut, NoVideo, Stalled, Lost };

  StreamSession(std::string url, SessionHost& host);
  ~StreamSession();

  End run();
  // Pictures were shown (or, for a stream of sound alone, sound came).
  bool videoFlowed() const { return videoFlowed_; }
  // Why the stream did not open (kind None once it opened), or why it was lost (End::Lost).
  const OpenError& openError() const { return openError_; }

  StreamSession(const StreamSession&) = delete;
  StreamSession& operator=(const StreamSession&) = delete;

 private:
  // After a seek, the picture to show first: the first at or after a position, or the last
  // one before it (a step back).
  enum class Goal { None, AtOrAfter, Before };

  static int interrupted(void* self);
  End playSound(PacketFeed* feed);
  bool openVideoDecoder(int lowres);
  int lowresFor(QSize box, QSize full) const;
  void decodeVideo(const AVPacket& packet);
  void trackViewSize(const AVFrame& frame);
  void showPicture(const AVFrame& whole, std::int64_t position = -1);
  QSize wholePictureBox() const;
  const AVFrame* cropTo(const AVFrame& frame, QRectF part, QRectF& shown);
  void watchForMotion(const AVFrame& frame);
  void pace(const AVFrame& frame);
  // A file (media/StreamSessionFile.cpp): read, shown at its pace, held, sought, stepped.
  End playFile();
  void applyFileCommand(const FileCommand& command);
  bool seekFile(std::int64_t positionMs, Goal goal, std::int64_t goalMs);
  void decodeFilePacket(const AVPacket* packet);
  void offerFilePicture(ff::FramePtr frame);
  void endOfFile(bool damaged);
  std::int64_t positionOf(const AVFrame& frame) const;
  AudioTrack* audioTrack();

  std::string url_;
  SessionHost& host_;
  Clock::TimePoint deadline_{};  // blocking FFmpeg calls give up after this
  bool deadlinePassed_ = false;
  Clock::TimePoint opened_{};  // when the stream was open and its decoder ready

  std::unique_ptr<StreamSource> source_;
  OpenError openError_;
  PictureShrinker shrinker_;    // large pictures: first into a small YUV picture (outlives video_)
  ff::CodecContextPtr video_;
  ff::SwsContextPtr scaler_;    // into the view's RGB image
  ff::FramePtr frame_ = ff::makeFrame();
  ff::FramePtr cropped_;  // a zoomed view's part of frame_: the same buffers, its own edges
  ff::PacketPtr packet_ = ff::makePacket();
  std::unique_ptr<AudioTrack> audio_;
  PictureMotion motion_;          // new with each connection: nothing from before a gap
  std::uint64_t motionSeen_ = 0;  // the generation of the settings it has
  bool motionUnsupportedTold_ = false;
  int lowres_ = 0;             // the decoder's picture is the stream's size divided by 2^lowres_
  int maxLowres_ = 0;            // what the decoder can do (0: full size only)
  int wantedLowres_ = 0;         // what the view's current size calls for
  bool smallView_ = false;       // the view is far smaller than the picture: no loop filter
  std::uint64_t waitedForKeyFrame_ = 0;  // packets since wantedLowres_ changed
  std::uint64_t sinceOpen_ = 0;  // pictures out of the current decoder
  std::uint64_t withheld_ = 0;   // pictures decoded but not to be shown (AV_PKT_FLAG_DISCARD)
  bool sawKeyFrame_ = false;
  bool videoFlowed_ = false;

  // Files play at their own pace; network streams are shown the moment they are decoded.
  bool paced_ = false;
  bool paceStarted_ = false;
  Clock::TimePoint paceOrigin_{};
  std::int64_t firstPts_ = 0;

  // A file's playback (worker only).
  Goal goal_ = Goal::None;      // after a seek: which picture to show first
  std::int64_t goalMs_ = 0;
  std::int64_t soughtMs_ = 0;   // where the last seek went
  int seekRetries_ = 0;         // a seek that landed after its goal is made again, earlier
  bool firstAfterSeek_ = false;
  ff::FramePtr candidate_;      // the latest picture before the goal
  ff::FramePtr held_;           // the picture after one stepped back to, shown next
  std::deque<ff::FramePtr> ready_;  // decoded, not shown yet
  bool heldCommand_ = false;
  int picturesDue_ = 0;         // pictures still to show while held (the first, a step, a seek)
  double speed_ = 1.0;
  bool keyFramesOnly_ = false;  // fast: only key pictures are decoded
  bool awaitKey_ = false;       // back from key pictures only: wait for the next one
  bool atEnd_ = false;
  bool damaged_ = false;        // a read or decode failed on the way
  std::int64_t shownMs_ = -1;   // the position of the picture shown last
  std::int64_t fileStartMs_ = 0;
  std::uint64_t seeks_ = 0;     // counts seeks: a picture decoded before one is not shown
  bool endReported_ = false;
};

}  // namespace gw
