// The part of a session only files have: pictures shown at the pace of their timestamps (and
// a speed), held on one picture, sought to any position, stepped one picture on or back, and
// the end of the file told instead of reconnecting.
//
// Decoded pictures wait in `ready_` until they may be shown; the file is read only when none
// waits. A seek flushes the decoder and leaves a goal: pictures before it are decoded and not
// shown (the last of them kept as the candidate), so the picture shown is the one at the
// position, not the key picture before it.
#include "media/StreamSession.h"

#include "platform/DiagnosticLog.h"

namespace gw {
namespace {

// A seek that lands after its goal (libavformat seeks an MPEG program stream by estimate) is
// made again this many times, each one a second earlier.
constexpr int kSeekRetries = 4;
constexpr std::int64_t kRetryStepMs = 1000;

// From this speed on only key pictures are decoded: sixteen times a 1080p stream is more than
// one decoder thread can decode, and key pictures a second apart still show what happens.
constexpr double kKeyPicturesOnlyFrom = 8.0;

// Pictures before a file's first key picture are smears; after this many, shown anyway (a file
// cut from a stream that never marks one).
constexpr std::uint64_t kPicturesBeforeKeyPicture = 100;

}  // namespace

std::int64_t StreamSession::positionOf(const AVFrame& frame) const {
  const std::int64_t pts = frame.best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) return shownMs_;
  return av_rescale_q(pts, source_->videoTimeBase(), {1, 1000}) - fileStartMs_;
}

StreamSession::End StreamSession::playFile() {
  fileStartMs_ = source_->startMs();
  picturesDue_ = 1;  // the first picture is shown even when held from the start
  const Clock& clock = *host_.options.clock;
  for (;;) {
    if (host_.quit()) return End::Quit;
    applyFileCommand(host_.takeFileCommand());
    const bool mayShow = !heldCommand_ || picturesDue_ > 0;
    if (!ready_.empty() && mayShow) {
      ff::FramePtr frame = std::move(ready_.front());
      ready_.pop_front();
      if (!heldCommand_ && picturesDue_ == 0) {
        const std::uint64_t seeks = seeks_;
        pace(*frame);
        if (host_.quit()) return End::Quit;
        // A command that came during the wait goes first: after a seek this picture is stale,
        // after a hold it waits.
        applyFileCommand(host_.takeFileCommand());
        if (seeks != seeks_) continue;
        if (heldCommand_ && picturesDue_ == 0) {
          ready_.push_front(std::move(frame));
          continue;
        }
      }
      shownMs_ = positionOf(*frame);
      showPicture(*frame, shownMs_);
      if (picturesDue_ > 0) --picturesDue_;
      continue;
    }
    if (ready_.empty() && atEnd_ && !endReported_) {
      endReported_ = true;
      host_.fileEnded(damaged_);
    }
    if (!mayShow || atEnd_) {
      host_.waitForFileCommand();
      continue;
    }
    deadline_ = clock.now() + host_.options.readStallTimeout;
    const int read = source_->read(*packet_);
    if (host_.quit()) return End::Quit;
    if (read < 0) {
      endOfFile(read != AVERROR_EOF);
      continue;
    }
    if (packet_->stream_index == StreamSource::kVideo) {
      decodeFilePacket(packet_.get());
    } else if (packet_->stream_index == StreamSource::kAudio) {
      // Sound only at the normal pace, and not while a seek looks for its picture.
      const bool audible = !heldCommand_ && speed_ == 1.0 && goal_ == Goal::None;
      if (audible && audioTrack()) {
        const bool decoded = audio_->handle(*packet_, host_.gain());
        ++(decoded ? host_.counters.audioPacketsDecoded : host_.counters.audioPacketsSkipped);
      } else {
        ++host_.counters.audioPacketsSkipped;
      }
    }
    av_packet_unref(packet_.get());
  }
}

void StreamSession::applyFileCommand(const FileCommand& command) {
  if (command.speed != speed_) {
    speed_ = command.speed;
    paceStarted_ = false;
    const bool keysOnly = speed_ >= kKeyPicturesOnlyFrom;
    // Pictures after the key picture need the ones skipped: wait for the next key picture.
    if (keyFramesOnly_ && !keysOnly) awaitKey_ = true;
    keyFramesOnly_ = keysOnly;
  }
  if (command.held != heldCommand_) {
    heldCommand_ = command.held;
    paceStarted_ = false;
    if (!heldCommand_) picturesDue_ = 0;  // playing: every picture is due at its time
  }
  if (command.seekMs >= 0) {
    seekRetries_ = 0;
    if (seekFile(command.seekMs, Goal::AtOrAfter, command.seekMs)) picturesDue_ = heldCommand_ ? 1 : 0;
  }
  if (command.step > 0) picturesDue_ += 1;
  if (command.step < 0 && shownMs_ > 0) {
    // The picture before the one shown: from the key picture before it, the last one short
    // of it. The one shown stays ready as the next step on.
    seekRetries_ = 0;
    if (seekFile(shownMs_ - 1, Goal::Before, shownMs_)) picturesDue_ = 1;
  }
}

bool StreamSession::seekFile(std::int64_t positionMs, Goal goal, std::int64_t goalMs) {
  const std::int64_t target = std::max<std::int64_t>(0, positionMs);
  deadline_ = host_.options.clock->now() + host_.options.readStallTimeout;
  if (!source_->seek(target)) {
    logf("movie: cannot seek to %lld ms", static_cast<long long>(target));
    return false;
  }
  // A view that changed scale gets its decoder at the new scale now: the decoder starts
  // afresh from the key picture anyway.
  if (wantedLowres_ != lowres_) {
    if (!openVideoDecoder(wantedLowres_)) video_.reset();
  } else if (video_) {
    avcodec_flush_buffers(video_.get());
  }
  sinceOpen_ = 0;
  sawKeyFrame_ = false;
  ready_.clear();
  candidate_.reset();
  goal_ = goal;
  goalMs_ = goalMs;
  soughtMs_ = target;
  firstAfterSeek_ = true;
  atEnd_ = false;
  endReported_ = false;
  awaitKey_ = false;
  paceStarted_ = false;
  ++seeks_;
  return true;
}

void StreamSession::decodeFilePacket(const AVPacket* packet) {
  if (packet) {
    const bool key = packet->flags & AV_PKT_FLAG_KEY;
    if (keyFramesOnly_ && !key && goal_ == Goal::None) return;
    if (awaitKey_) {
      if (!key) return;
      awaitKey_ = false;
    }
    if (video_ && key && wantedLowres_ != lowres_) {
      if (!openVideoDecoder(wantedLowres_)) video_.reset();
    }
  }
  if (!video_) return;
  video_->skip_loop_filter = smallView_ ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
  // A damaged packet is skipped; the next key picture mends the pictures after it.
  if (avcodec_send_packet(video_.get(), packet) < 0) return;
  const std::uint64_t seeks = seeks_;
  for (;;) {
    ff::FramePtr frame = ff::makeFrame();
    if (!frame || avcodec_receive_frame(video_.get(), frame.get()) != 0) break;
    ++host_.counters.videoFramesDecoded;
    ++sinceOpen_;
    if (frame->key_frame) sawKeyFrame_ = true;
    trackViewSize(*frame);
    if (!sawKeyFrame_ && sinceOpen_ <= kPicturesBeforeKeyPicture) continue;
    offerFilePicture(std::move(frame));
    if (seeks != seeks_) break;  // it sought again, earlier: the decoder was flushed
  }
}

void StreamSession::offerFilePicture(ff::FramePtr frame) {
  if (goal_ == Goal::None) {
    ready_.push_back(std::move(frame));
    return;
  }
  const std::int64_t at = positionOf(*frame);
  if (firstAfterSeek_) {
    firstAfterSeek_ = false;
    const bool late = goal_ == Goal::Before ? at >= goalMs_ : at > goalMs_;
    if (late && soughtMs_ > 0 && seekRetries_ < kSeekRetries) {
      ++seekRetries_;
      seekFile(soughtMs_ - kRetryStepMs * seekRetries_, goal_, goalMs_);
      return;
    }
  }
  if (at < goalMs_) {
    candidate_ = std::move(frame);
    return;
  }
  if (goal_ == Goal::Before && candidate_) ready_.push_back(std::move(candidate_));
  ready_.push_back(std::move(frame));
  goal_ = Goal::None;
  candidate_.reset();
}

void StreamSession::endOfFile(bool damaged) {
  if (damaged) logf("movie: a file ends in damaged data after %lld ms", static_cast<long long>(shownMs_));
  decodeFilePacket(nullptr);  // the pictures still in the decoder
  // A position beyond the last picture shows the last picture.
  if (goal_ != Goal::None && candidate_) ready_.push_back(std::move(candidate_));
  goal_ = Goal::None;
  atEnd_ = true;
  damaged_ = damaged_ || damaged;
}

}  // namespace gw
