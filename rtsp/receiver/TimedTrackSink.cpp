/*
 * Takes frames from a LIVE555 source one at a time and passes them to a TimedTrackFile with times
 * that line up across tracks. continuePlaying() requests a frame, afterGettingFrame() hands it to
 * gotFrame() and requests the next. Video pieces go through a PictureAssembly, whose callback
 * calls writeFrame() with a picture; Opus frames go there directly. The sinks of a session share
 * one SessionOrigin, set by whichever receives a frame first, so it must outlive them all.
 */
#include "rtsp/receiver/TimedTrackSink.h"

#include "media/decode/PictureKinds.h"
#include "media/source/live/RtpTimestamp.h"
#include "media/source/live/SubsessionCodecs.h"

#include <strings.h>

namespace gw::rtsp {

namespace {

std::int64_t microseconds(const timeval& t) { return std::int64_t(t.tv_sec) * 1000000 + t.tv_usec; }

// The codec parameters of the kinds written with their timing; null for every other kind.
ff::CodecParametersPtr timedParameters(MediaSubsession& sub) {
  const char* codec = sub.codecName();
  if (codec == nullptr) return nullptr;
  if (strcasecmp(codec, "H264") == 0 || strcasecmp(codec, "H265") == 0) return live::parametersFor(sub);
  if (strcasecmp(codec, "OPUS") != 0 || strcmp(sub.mediumName(), "audio") != 0) return nullptr;
  ff::CodecParametersPtr p(avcodec_parameters_alloc());
  if (!p) return nullptr;
  p->codec_type = AVMEDIA_TYPE_AUDIO;
  p->codec_id = AV_CODEC_ID_OPUS;
  p->sample_rate = 48000;  // Opus over RTP always counts at 48 kHz
  // Any count other than one is treated as stereo, and the layout and the OpusHead header both use
  // this value so that they agree.
  const unsigned channels = sub.numChannels() == 1 ? 1 : 2;
  av_channel_layout_default(&p->ch_layout, int(channels));
  const auto head = opusHead(channels);
  p->extradata = static_cast<std::uint8_t*>(av_mallocz(head.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (p->extradata == nullptr) return nullptr;
  std::copy(head.begin(), head.end(), p->extradata);
  p->extradata_size = int(head.size());
  return p;
}

}  // namespace

// Builds the full parameters and discards them, so this answer and createNew() rest on the same
// test.
bool isTimedTrack(MediaSubsession& subsession) { return timedParameters(subsession) != nullptr; }

TimedTrackSink* TimedTrackSink::createNew(UsageEnvironment& env, MediaSubsession& subsession, FILE* file,
                                          SessionOrigin& origin, unsigned bufferSize) {
  ff::CodecParametersPtr parameters = timedParameters(subsession);
  if (!parameters || subsession.rtpSource() == nullptr) return nullptr;
  return new TimedTrackSink(env, subsession, file, std::move(parameters), origin, bufferSize);
}

// codec_ is declared before file_ and so is initialized while `parameters` still holds its value;
// file_ then moves it away. A subsession that reports no clock rate is counted at 90000.
TimedTrackSink::TimedTrackSink(UsageEnvironment& env, MediaSubsession& subsession, FILE* file,
                               ff::CodecParametersPtr parameters, SessionOrigin& origin, unsigned bufferSize)
    : MediaSink(env),
      subsession_(subsession),
      codec_(parameters->codec_id),
      clockRate_(subsession.rtpTimestampFrequency() ? subsession.rtpTimestampFrequency() : 90000),
      origin_(origin),
      file_(file, std::move(parameters), AVRational{1, int(clockRate_)}),
      buffer_(new std::uint8_t[bufferSize]),
      bufferSize_(bufferSize),
      outcome_(std::make_shared<TimedTrackOutcome>()) {
  // Opus leaves assembly_ null, which gotFrame() reads as "each frame is complete".
  if (codec_ == AV_CODEC_ID_H264 || codec_ == AV_CODEC_ID_HEVC) {
    assembly_ = std::make_unique<live::PictureAssembly>(
        codec_, bufferSize, [this](const std::uint8_t* data, std::size_t size, std::int64_t rtpTime, live::PictureAssembly::Fate fate) {
          // A picture the link damaged is kept: the decoder conceals what is missing, and the
          // pictures built on it still refer to it.
          if (fate == live::PictureAssembly::Fate::Cut) return;
          writeFrame(data, size, rtpTime, isKeyPicture(codec_, data, size));
        });
  }
}

TimedTrackSink::~TimedTrackSink() {
  // Stops the source first, so that no frame is delivered into buffer_ or file_ while they go
  // away.
  stopPlaying();
  closeFile();
}

void TimedTrackSink::closeFile() {
  // Finishing comes before the outcome is read, because writing the trailer or closing can still
  // add an error. The outcome is shared, so its holders can read it after the sink is gone.
  file_.finish();
  outcome_->frames = file_.framesWritten();
  outcome_->error = file_.error();
  if (cuts_ > 0)
    envir() << "Frame cut on \"" << subsession_.mediumName() << "/" << subsession_.codecName() << "\": " << cuts_
            << " frames did not fit the sink's buffer of " << bufferSize_ << " bytes\n";
}

Boolean TimedTrackSink::continuePlaying() {
  if (fSource == nullptr) return False;
  fSource->getNextFrame(buffer_.get(), bufferSize_, afterGettingFrame, this, onSourceClosure, this);
  return True;
}

void TimedTrackSink::afterGettingFrame(void* self, unsigned size, unsigned truncated, timeval presentation, unsigned) {
  auto* sink = static_cast<TimedTrackSink*>(self);
  // The frame has to be used before the next request, which hands the same buffer to the source
  // again.
  sink->gotFrame(size, truncated, presentation);
  sink->continuePlaying();
}

void TimedTrackSink::gotFrame(unsigned size, unsigned truncated, timeval presentation) {
  if (truncated > 0) ++cuts_;
  RTPSource* rtp = subsession_.rtpSource();
  if (size == 0 || rtp == nullptr) return;
  const std::uint32_t timestamp = live::RtpTimestamp::of(*rtp);
  // These two are updated before the frame is passed on, because writeFrame() may run inside the
  // calls below and works out the track's start from them.
  lastRtpTime_ = timeline_.extend(timestamp);
  lastPresentationUs_ = microseconds(presentation);
  // Frames that are never written count too: if video arrives first but its key picture is
  // presented two seconds later, the video track starts at two seconds.
  if (!origin_.firstUs) origin_.firstUs = lastPresentationUs_;
  if (!assembly_) return writeFrame(buffer_.get(), size, lastRtpTime_, true);
  live::PictureAssembly::Piece piece;
  piece.data = {buffer_.get(), size};
  piece.pts = lastRtpTime_;
  piece.timestamp = timestamp;
  piece.marker = rtp->curPacketMarkerBit();
  piece.cut = truncated > 0;
  assembly_->add(piece);
}

void TimedTrackSink::writeFrame(const std::uint8_t* data, std::size_t size, std::int64_t rtpTime, bool key) {
  if (!firstRtpTime_) {
    if (!key) return;  // the file begins with a key picture
    firstRtpTime_ = rtpTime;
    // The frame's presentation time follows from the last one LIVE555 gave, by the RTP clock.
    const std::int64_t presentedUs =
        lastPresentationUs_ - (lastRtpTime_ - rtpTime) * 1000000 / std::int64_t(clockRate_);
    // A picture presented before the origin is placed at 0. Otherwise 2000000 microseconds after
    // it become 180000 ticks at 90000 Hz.
    const std::int64_t afterOriginUs = std::max<std::int64_t>(0, presentedUs - origin_.firstUs.value_or(presentedUs));
    startTicks_ = afterOriginUs * std::int64_t(clockRate_) / 1000000;
  }
  // The first written frame lands exactly on startTicks_, and later ones keep their RTP distance
  // from it.
  file_.write(data, size, startTicks_ + rtpTime - *firstRtpTime_, key);
}

}  // namespace gw::rtsp
