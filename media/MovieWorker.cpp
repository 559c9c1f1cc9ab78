#include "media/MovieWorker.h"

#include <QString>

#include <algorithm>
#include <cmath>

#include "platform/Backoff.h"
#include "platform/DiagnosticLog.h"

namespace gw {
namespace {

const char* describe(StreamSession::End end, const OpenError& error) {
  switch (end) {
    case StreamSession::End::Quit: return "stopped";
    case StreamSession::End::OpenFailed:
      switch (error.kind()) {
        case OpenError::Kind::RefusedCredentials: return "the camera refused the user name or password";
        case OpenError::Kind::NoAnswer: return "the camera does not answer";
        case OpenError::Kind::HostNotFound: return "the camera's host name has no address";
        default: return "cannot connect";
      }
    case StreamSession::End::OpenTimedOut: return "no answer in time";
    case StreamSession::End::NoVideo: return "no picture in the stream";
    case StreamSession::End::Stalled: return "the stream stalled";
    case StreamSession::End::Lost:
      return error.kind() == OpenError::Kind::NotItsVideo ? "the camera sends data that is not its video, cut off"
                                                          : "the stream ended";
  }
  return "?";
}

// Why an attempt gave no picture, as the tile says it: the sentence where the user can act on
// it, else what happened.
std::string shownReason(StreamSession::End end, const OpenError& error) {
  const std::string_view sentence = error.sentence();
  if (!sentence.empty()) return std::string(sentence);
  switch (end) {
    case StreamSession::End::OpenFailed:
      return error.kind() == OpenError::Kind::Unsupported ? "the stream cannot be played" : "the stream cannot be opened";
    case StreamSession::End::OpenTimedOut: return "Camera does not answer";
    case StreamSession::End::NoVideo: return "the stream has no picture";
    case StreamSession::End::Stalled: return "no picture came";
    case StreamSession::End::Lost: return "the stream ended";
    case StreamSession::End::Quit: break;
  }
  return "the stream cannot be opened";
}

}  // namespace

MovieWorker::MovieWorker(std::string url, MovieOptions options, FrameSlot& slot,
                         Callbacks callbacks)
    : url_(std::move(url)),
      options_(std::move(options)),
      slot_(slot),
      callbacks_(std::move(callbacks)),
      thread_([this] { run(); }) {}

MovieWorker::~MovieWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void MovieWorker::setRunning(bool running, std::uint64_t epoch) {
  {
    std::lock_guard lock(mutex_);
    epoch_ = epoch;
    running_ = running;
  }
  wake_.notify_all();
}

void MovieWorker::changeFileCommand(const std::function<void(FileCommand&)>& change) {
  {
    std::lock_guard lock(mutex_);
    change(fileCommand_);
    fileCommandPending_ = true;
  }
  wake_.notify_all();
}

void MovieWorker::setSound(bool muted, float volume) {
  muted_ = muted;
  volume_ = volume;
}

void MovieWorker::setTargetSize(QSize size) {
  size_ = std::uint64_t(std::max(0, size.width())) << 32 | std::uint32_t(std::max(0, size.height()));
}

namespace {

// A zoomed view's part in one atomic word: the worker reads it once per picture, and a part
// never comes half old, half new.
std::uint64_t packPart(QRectF part) {
  const auto field = [](double v) { return std::uint64_t(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); };
  return field(part.x()) << 48 | field(part.y()) << 32 | field(part.width()) << 16 | field(part.height());
}

QRectF unpackPart(std::uint64_t packed) {
  const auto field = [packed](int shift) { return double((packed >> shift) & 0xffff) / 65535; };
  return {field(48), field(32), field(16), field(0)};
}

}  // namespace

void MovieWorker::setVisiblePart(QRectF part) { part_ = packPart(part); }

QSize MovieWorker::pictureSize() const {
  const std::uint64_t packed = counters_.pictureSize;
  return QSize(int(packed >> 32), int(packed & 0xffffffffu));
}

bool MovieWorker::soundOnly() const { return counters_.soundOnly; }

std::optional<bool> MovieWorker::hasSound() const {
  const int sound = counters_.sound;
  if (sound < 0) return std::nullopt;
  return sound == 1;
}

MovieStats MovieWorker::stats() const {
  MovieStats s;
  s.attempts = attempts_;
  s.videoFramesDecoded = counters_.videoFramesDecoded;
  s.framesPublished = slot_.published();
  s.framesOverwritten = slot_.overwritten();
  s.audioPacketsDecoded = counters_.audioPacketsDecoded;
  s.audioPacketsSkipped = counters_.audioPacketsSkipped;
  return s;
}

void MovieWorker::report(MovieState state) { callbacks_.stateChanged(state, epoch_); }

void MovieWorker::sleep(Clock::Duration d) {
  std::unique_lock lock(mutex_);
  options_.clock->waitFor(d, lock, wake_, [this] { return quitRequested() || fileCommandPending_; });
}

// The pause is waited in steps of probeInterval, the camera's port looked at after each: an
// answer after the port was found shut (by the last attempt or a look before) ends it. A camera
// whose port always answers (it refuses the password, sends no picture) waits the whole pause,
// as before. Where the opener cannot look (files, a test's stand-in), or the pause is no longer
// than one step, it is waited whole.
void MovieWorker::pauseBeforeNextAttempt(Clock::Duration pause, bool portWasShut) {
  const Clock& clock = *options_.clock;
  const Clock::Duration step = options_.probeInterval;
  if (step <= Clock::Duration::zero() || pause <= step || !options_.opener->probesPort(url_)) {
    sleep(pause);
    return;
  }
  const Clock::TimePoint end = clock.now() + pause;
  for (;;) {
    sleep(std::min(step, end - clock.now()));
    if (quitRequested() || clock.now() >= end) return;
    const bool answers = options_.opener->portAnswers(url_, [this] { return quitRequested(); });
    if (!answers) portWasShut = true;
    if (answers && portWasShut) {
      logf("movie %s: the camera answers again; next attempt now", qUtf8Printable(redactUrl(QString::fromStdString(url_))));
      return;
    }
  }
}

void MovieWorker::run() {
  const QString shownUrl = redactUrl(QString::fromStdString(url_));
  // Video that flowed in the last session makes the next pause the first again.
  Backoff pauses(options_.firstPause, options_.maxPause);
  SessionHost host{
      options_,
      slot_,
      [this] { return quitRequested(); },
      [this] {
        const std::uint64_t packed = size_;
        return QSize(int(packed >> 32), int(packed & 0xffffffffu));
      },
      [this] { return muted_ ? 0.0f : std::clamp(volume_.load(), 0.0f, 1.0f); },
      [this](Clock::Duration d) { sleep(d); },
      [this](bool first) {
        if (first) report(MovieState::Playing);
        callbacks_.framePublished();
      },
      motion_,
      [this] {
        if (callbacks_.motionFound) callbacks_.motionFound();
      },
      counters_,
      [this] {
        std::lock_guard lock(mutex_);
        FileCommand taken = fileCommand_;
        fileCommand_.seekMs = -1;  // served once
        fileCommand_.step = 0;
        fileCommandPending_ = false;
        return taken;
      },
      [this] {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return quitRequested() || fileCommandPending_; });
      },
      [this](bool damaged) { callbacks_.fileEnded(damaged, epoch_); },
      [this] { return unpackPart(part_); },
      [this] { report(MovieState::Playing); },
  };

  bool hadVideo = false;
  const bool isFile = options_.fileControls && url_.rfind("file:", 0) == 0;
  bool fileFailureTold = false;
  OpenError::Kind errorReported = OpenError::Kind::None;
  while (!stop_) {
    if (!running_) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || running_; });
      pauses.reset();  // played again: connect at once, pauses start short
      continue;
    }
    ++attempts_;
    StreamSession::End end;
    bool flowed;
    OpenError error;
    {  // the connection is closed before the pause
      StreamSession session(url_, host);
      end = session.run();
      flowed = session.videoFlowed();
      error = session.openError();
    }
    if (end == StreamSession::End::Quit) continue;
    // Told once per change, not per attempt: the tile says so until pictures flow again.
    if (error.kind() != errorReported) {
      errorReported = error.kind();
      callbacks_.openErrorChanged(error, epoch_);
    }
    // A camera cut off for what it sends is tried again after growing pauses, pictures or not.
    const bool cutOff = error.kind() == OpenError::Kind::NotItsVideo;
    if (flowed) hadVideo = true;
    if (flowed && !cutOff) {
      pauses.reset();
    } else if (!flowed && callbacks_.attemptFailed) {
      callbacks_.attemptFailed(shownReason(end, error), epoch_);
    }
    if (hadVideo) report(MovieState::Reconnecting);
    // A file that does not open, or holds no picture, is told once: it is no stream that
    // comes back by itself (it is still tried again, as it may be there later).
    if (isFile && !fileFailureTold && end != StreamSession::End::Lost) {
      fileFailureTold = true;
      callbacks_.fileEnded(true, epoch_);
    }
    {
      // A file's command that waits for the next session is no reason to end the pause.
      std::lock_guard lock(mutex_);
      fileCommandPending_ = false;
    }
    const auto pause = pauses.nextPause();
    logf("movie %s: %s; next attempt in %lld ms", qUtf8Printable(shownUrl), describe(end, error),
         static_cast<long long>(pause.count()));
    // Refused or unreachable at once: the port was shut. An open that timed out may have met a
    // port that answers and a camera that says nothing; the looks tell.
    pauseBeforeNextAttempt(pause, end == StreamSession::End::OpenFailed && error.kind() == OpenError::Kind::NoAnswer);
  }
}

}  // namespace gw
