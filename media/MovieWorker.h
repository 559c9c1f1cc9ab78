#pragma once
// The thread behind one movie: connects, plays, and on any loss waits a growing pause and
// connects again, until it is paused or destroyed. During a pause it looks at the camera's
// port every few seconds and ends the pause as soon as the port answers.
//
// Fields by owner:
//  - set by the main thread, read by the worker: running_, epoch_, muted_, volume_, size_, part_
//    (atomics), and stop_ (atomic, set once by the destructor). Changes of stop_ and running_
//    are announced on wake_ under mutex_, so pauses and waits end at once; so are a file's
//    commands (fileCommand_, fileCommandPending_: under mutex_).
//  - the worker thread alone: everything inside run() and the StreamSession it creates.
//  - both, thread-safe by themselves: the FrameSlot (its own mutex) and counters_ (atomics).
#include <QSize>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "media/present/FrameSlot.h"
#include "media/MovieTypes.h"
#include "media/StreamSession.h"

namespace gw {

class MovieWorker {
 public:
  struct Callbacks {
    // Both are called on the worker thread and must only post to the main thread.
    std::function<void()> framePublished;
    std::function<void(MovieState, std::uint64_t epoch)> stateChanged;
    // The kind of failure of the attempts changed: the error of the first attempt that failed
    // so (kind None: the last one opened, or ended for a reason other than its open).
    std::function<void(const OpenError& error, std::uint64_t epoch)> openErrorChanged;
    // A file ran out (its last picture is shown); `damaged`: on an error, not at its end.
    std::function<void(bool damaged, std::uint64_t epoch)> fileEnded;
    // An attempt ended before any picture of it was shown; `why` in the words of the tile.
    std::function<void(const std::string& why, std::uint64_t epoch)> attemptFailed;
    // Motion was found in the picture (at most once a second).
    std::function<void()> motionFound;
  };

  MovieWorker(std::string url, MovieOptions options, FrameSlot& slot, Callbacks callbacks);
  // Interrupts whatever the worker is blocked in and joins it; the interrupt callback and the
  // condition variable make that take milliseconds.
  ~MovieWorker();

  // Main thread. `epoch` is echoed in the state reports made after this call, so the caller
  // can ignore reports of an earlier run.
  void setRunning(bool running, std::uint64_t epoch);
  void setSound(bool muted, float volume);
  void setTargetSize(QSize size);
  // The part of the picture to show, fractions of the whole (kept to 1/65535 of it).
  void setVisiblePart(QRectF part);
  // Main thread, files: changes what is asked of the playback (FileCommand); the worker takes
  // it at once, even from the middle of a wait for a picture's time.
  void changeFileCommand(const std::function<void(FileCommand&)>& change);
  // Main thread: look for motion in the pictures with these settings; nothing: stop looking.
  void watchForMotion(std::optional<PictureMotionSettings> settings) { motion_.set(std::move(settings)); }

  MovieStats stats() const;
  // The stream's own picture size, as shown (empty before the first picture), and whether it has
  // sound (nullopt before it opened); from the last connection that got that far.
  QSize pictureSize() const;
  std::optional<bool> hasSound() const;
  // The last connection that opened had sound and no picture.
  bool soundOnly() const;

  MovieWorker(const MovieWorker&) = delete;
  MovieWorker& operator=(const MovieWorker&) = delete;

 private:
  void run();
  bool quitRequested() const { return stop_ || !running_; }
  void report(MovieState state);
  void sleep(Clock::Duration d);
  // `portWasShut`: the last attempt found nothing answering at the camera's address.
  void pauseBeforeNextAttempt(Clock::Duration pause, bool portWasShut);

  const std::string url_;
  const MovieOptions options_;
  FrameSlot& slot_;
  const Callbacks callbacks_;

  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{true};
  std::atomic<std::uint64_t> epoch_{0};
  std::atomic<bool> muted_{false};
  std::atomic<float> volume_{1.0f};
  std::atomic<std::uint64_t> size_{0};  // width << 32 | height
  std::atomic<std::uint64_t> part_{0xffffffffu};  // x, y, width, height: 16 bits each, 65535 = 1
  std::mutex mutex_;
  std::condition_variable wake_;
  FileCommand fileCommand_;          // under mutex_
  bool fileCommandPending_ = false;  // under mutex_: changed since the worker took it

  PictureMotionRequest motion_;  // thread-safe by itself
  SessionHost::Counters counters_;
  std::atomic<std::uint64_t> attempts_{0};

  std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace gw
