#include "media/StreamSession.h"

#include <algorithm>
#include <cmath>

#include "media/PacketFeed.h"
#include "platform/DiagnosticLog.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace gw {
namespace {

// Decoders hand out a picture before the first key frame only as grey smears. On a new
// connection they are held back until a key frame or until the options' key-frame wait has
// passed (a stream refreshed without key frames still shows, a little smeared). A decoder that
// takes over in a stream already shown (a new scale) waits at most this many pictures.
constexpr std::uint64_t kPicturesWithoutKeyFrame = 100;

// A stream whose packets never say "key frame" changes its decoding scale after this many.
constexpr std::uint64_t kPacketsWithoutKeyFrame = 250;

// Pictures at least this many times the view's size both ways are decoded without the loop
// filter (H.264, H.265; MPEG-4 Part 2 has none): a quarter less decoding, and the tile differs
// from the filtered one by less than can be seen (45-48 dB at 3:1 to 6:1, bench/README.md).
// The filter is back with the next picture when the view grows (full screen).
constexpr int kNoLoopFilterRatio = 3;

// A paced file more than this far behind its clock starts its clock again (it looped, or the
// worker was held up) instead of racing to catch up.
constexpr auto kPaceSlack = std::chrono::seconds(1);

}  // namespace

StreamSession::StreamSession(std::string url, SessionHost& host)
    : url_(std::move(url)), host_(host), paced_(url_.rfind("file:", 0) == 0) {}

StreamSession::~StreamSession() = default;

int StreamSession::interrupted(void* opaque) {
  auto* self = static_cast<StreamSession*>(opaque);
  if (self->host_.quit()) return 1;
  if (self->host_.options.clock->now() > self->deadline_) {
    self->deadlinePassed_ = true;
    return 1;
  }
  return 0;
}

StreamSession::End StreamSession::run() {
  const Clock& clock = *host_.options.clock;
  deadline_ = clock.now() + host_.options.openTimeout;
  Opened opened =
      host_.options.opener->open(url_, host_.options.access, AVIOInterruptCB{&StreamSession::interrupted, this});
  source_ = std::move(opened.source);
  if (host_.quit()) return End::Quit;
  if (!source_) {
    // A camera that takes the connection and then says nothing is as good as none at the address.
    openError_ = deadlinePassed_ ? OpenError{OpenError::Kind::NoAnswer, "no answer within the open time-out"}
                                 : std::move(opened.error);
    return deadlinePassed_ ? End::OpenTimedOut : End::OpenFailed;
  }

  host_.counters.sound = source_->audioParameters() ? 1 : 0;
  // The recorder takes this connection's packets as they come; it needs their streams first.
  PacketFeed* feed = host_.options.feed.get();
  if (feed && !(paced_ && host_.options.fileControls)) feed->connected(*source_);
  struct Disconnect {
    PacketFeed* feed;
    ~Disconnect() { if (feed) feed->disconnected(); }
  } disconnect{feed};
  const AVCodecParameters* parameters = source_->videoParameters();
  host_.counters.soundOnly = !parameters && source_->audioParameters() && !paced_;
  if (!parameters) return host_.counters.soundOnly ? playSound(feed) : End::NoVideo;
  if (const AVCodec* codec = avcodec_find_decoder(parameters->codec_id)) maxLowres_ = codec->max_lowres;
  if (!openVideoDecoder(lowresFor(wholePictureBox(), {parameters->width, parameters->height})))
    return End::NoVideo;

  opened_ = clock.now();
  if (paced_ && host_.options.fileControls) return playFile();
  Clock::TimePoint lastPicture = opened_;
  std::uint64_t pictures = 0;
  // Until the first picture is shown, packets that keep arriving keep the connection: the
  // camera's first key frame may be many seconds away.
  const auto firstPictureDue = host_.options.keyFrameWait + host_.options.readStallTimeout;
  for (;;) {
    deadline_ = clock.now() + host_.options.readStallTimeout;
    const int read = source_->read(*packet_);
    if (host_.quit()) return End::Quit;
    if (read < 0) {
      if (deadlinePassed_) return End::Stalled;
      openError_ = source_->endError();
      return End::Lost;
    }
    if (feed) feed->publish(*packet_, *source_);
    if (packet_->stream_index == StreamSource::kVideo) {
      decodeVideo(*packet_);
    } else if (packet_->stream_index == StreamSource::kAudio && audioTrack()) {
      const bool decoded = audio_->handle(*packet_, host_.gain());
      ++(decoded ? host_.counters.audioPacketsDecoded : host_.counters.audioPacketsSkipped);
    }
    av_packet_unref(packet_.get());
    if (host_.quit()) return End::Quit;
    // Sound alone does not keep a movie alive: a picture that stopped is a lost stream. Pictures
    // the source marked not to be shown (damaged on the way) show that the camera still sends.
    const std::uint64_t now = host_.counters.videoFramesDecoded + withheld_;
    if (!videoFlowed_) {
      if (clock.now() - opened_ > firstPictureDue) return End::Stalled;
      lastPicture = clock.now();
    } else if (now != pictures) {
      pictures = now;
      lastPicture = clock.now();
    } else if (clock.now() - lastPicture > host_.options.readStallTimeout) {
      return End::Stalled;
    }
  }
}

// A camera that sends sound and no picture (an intercom, a microphone): the sound plays, and the
// movie plays from its first sound packet on. Sound that stops for the read stall time is a lost
// stream, as pictures that stop are for a camera with pictures.
StreamSession::End StreamSession::playSound(PacketFeed* feed) {
  const Clock& clock = *host_.options.clock;
  opened_ = clock.now();
  for (;;) {
    deadline_ = clock.now() + host_.options.readStallTimeout;
    const int read = source_->read(*packet_);
    if (host_.quit()) return End::Quit;
    if (read < 0) return deadlinePassed_ ? End::Stalled : End::Lost;
    if (feed) feed->publish(*packet_, *source_);  // a recording of the sound takes it too
    if (packet_->stream_index == StreamSource::kAudio && audioTrack()) {
      const bool decoded = audio_->handle(*packet_, host_.gain());
      ++(decoded ? host_.counters.audioPacketsDecoded : host_.counters.audioPacketsSkipped);
      if (!videoFlowed_) {
        videoFlowed_ = true;
        if (host_.soundStarted) host_.soundStarted();
      }
    }
    av_packet_unref(packet_.get());
  }
}

// Decoders that can (MPEG-4 Part 2 among them) decode straight to a half or a quarter of the
// picture's size, skipping most of the work for pixels a tile never shows; the picture is
// never decoded smaller than the view shows it.
int StreamSession::lowresFor(QSize box, QSize full) const {
  if (box.isEmpty() || full.isEmpty()) return 0;
  for (int k = maxLowres_; k > 0; --k) {
    if ((full.width() >> k) >= box.width() && (full.height() >> k) >= box.height()) return k;
  }
  return 0;
}

bool StreamSession::openVideoDecoder(int lowres) {
  const AVCodecParameters* parameters = source_->videoParameters();
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  ff::CodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (!codec || !decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0) {
    logf("movie: no decoder for picture %s", avcodec_get_name(parameters->codec_id));
    return false;
  }
  // One thread per decoder: frame threading holds back one picture per extra thread, and
  // nine cameras already keep the cores busy in parallel.
  decoder->thread_count = 1;
  decoder->flags |= AV_CODEC_FLAG_LOW_DELAY;
  decoder->lowres = lowres;
  shrinker_.attach(*decoder);
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    logf("movie: cannot open the %s decoder", avcodec_get_name(parameters->codec_id));
    return false;
  }
  video_ = std::move(decoder);
  lowres_ = lowres;
  wantedLowres_ = lowres;
  waitedForKeyFrame_ = 0;
  sinceOpen_ = 0;
  sawKeyFrame_ = false;  // a fresh decoder has no reference picture
  return true;
}

void StreamSession::decodeVideo(const AVPacket& packet) {
  // The view changed size across a power of two: a new decoder at the new scale takes over at
  // the next key frame, so the picture goes on without a gap.
  if (video_ && wantedLowres_ != lowres_ &&
      ((packet.flags & AV_PKT_FLAG_KEY) || ++waitedForKeyFrame_ > kPacketsWithoutKeyFrame)) {
    if (!openVideoDecoder(wantedLowres_)) video_.reset();
  }
  if (!video_) return;
  video_->skip_loop_filter = smallView_ ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
  if (avcodec_send_packet(video_.get(), &packet) < 0) return;  // damaged: the next one may do
  // Decoded for the pictures that refer to it, and not handed out (libavcodec drops it).
  if (packet.flags & AV_PKT_FLAG_DISCARD) ++withheld_;
  while (avcodec_receive_frame(video_.get(), frame_.get()) == 0) {
    ++host_.counters.videoFramesDecoded;
    ++sinceOpen_;
    if (frame_->key_frame) sawKeyFrame_ = true;
    if (sawKeyFrame_ || (videoFlowed_ ? sinceOpen_ > kPicturesWithoutKeyFrame
                                      : host_.options.clock->now() - opened_ > host_.options.keyFrameWait)) {
      if (paced_) pace(*frame_);
      if (host_.quit()) {
        av_frame_unref(frame_.get());
        return;
      }
      showPicture(*frame_);
      watchForMotion(*frame_);
    }
    trackViewSize(*frame_);
    av_frame_unref(frame_.get());
  }
}

// What the view's size asks of the decoder from the next key picture on: its reduced size,
// and whether the loop filter can go.
void StreamSession::trackViewSize(const AVFrame& frame) {
  const QSize full(frame.width << lowres_, frame.height << lowres_);
  const QSize box = wholePictureBox();
  wantedLowres_ = lowresFor(box, full);
  smallView_ = !box.isEmpty() && full.width() >= kNoLoopFilterRatio * box.width() &&
               full.height() >= kNoLoopFilterRatio * box.height();
  if (wantedLowres_ == lowres_) waitedForKeyFrame_ = 0;
}

// The sound track is made for the first sound packet: a receiver may learn the sound's
// parameters only with it.
AudioTrack* StreamSession::audioTrack() {
  if (!audio_) {
    const AVCodecParameters* parameters = source_->audioParameters();
    if (!parameters) return nullptr;
    audio_ = std::make_unique<AudioTrack>(*parameters);
  }
  return audio_.get();
}

void StreamSession::pace(const AVFrame& frame) {
  const std::int64_t pts = frame.best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) return;
  const Clock& clock = *host_.options.clock;
  const Clock::TimePoint now = clock.now();
  const AVRational timeBase = source_->videoTimeBase();
  const auto offset = std::chrono::microseconds(
      std::int64_t(double(av_rescale_q(pts - firstPts_, timeBase, {1, 1000000})) / speed_));
  const Clock::TimePoint due = paceOrigin_ + offset;
  if (!paceStarted_ || pts < firstPts_ || now - due > kPaceSlack) {
    paceStarted_ = true;
    paceOrigin_ = now;
    firstPts_ = pts;
    return;
  }
  if (due > now) host_.sleep(due - now);
}

void StreamSession::watchForMotion(const AVFrame& frame) {
  if (!host_.motion.read(motionSeen_, motion_)) return;
  if (motion_.look(frame, host_.options.clock->now())) host_.motionFound();
  if (!motion_.supported() && !motionUnsupportedTold_) {
    motionUnsupportedTold_ = true;
    logf("movie: motion in the picture cannot be found in %s pictures",
         av_get_pix_fmt_name(AVPixelFormat(frame.format)) ? av_get_pix_fmt_name(AVPixelFormat(frame.format)) : "?");
  }
}

// The view's size as the whole picture would need it: a view zoomed into a part shows that
// part at the view's size, so the decoder's reduced size and the loop filter are chosen for
// the whole picture at the view's size divided by the part.
QSize StreamSession::wholePictureBox() const {
  const QSize box = host_.targetSize();
  const QRectF part = host_.visiblePart ? host_.visiblePart() : FrameSlot::kWholePicture;
  if (box.isEmpty() || part == FrameSlot::kWholePicture || part.width() <= 0 || part.height() <= 0) return box;
  return QSize(int(std::ceil(box.width() / part.width())), int(std::ceil(box.height() / part.height())));
}

// `frame`'s pixels inside `part` (fractions of the picture), without a copy: the planes start
// further in. The left and top edges fall on the chroma's grid; `shown` gets the part the
// cropped picture really covers. Null when there is no such part (the whole picture then).
const AVFrame* StreamSession::cropTo(const AVFrame& frame, QRectF part, QRectF& shown) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
  if (!d || (d->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL))) return nullptr;
  const int alignX = 1 << d->log2_chroma_w, alignY = 1 << d->log2_chroma_h;
  const int w = frame.width, h = frame.height;
  const int left = std::clamp(int(std::floor(part.left() * w)) / alignX * alignX, 0, std::max(0, w - alignX));
  const int top = std::clamp(int(std::floor(part.top() * h)) / alignY * alignY, 0, std::max(0, h - alignY));
  const int right = std::clamp(int(std::ceil(part.right() * w)), left + 1, w);
  const int bottom = std::clamp(int(std::ceil(part.bottom() * h)), top + 1, h);
  if (left == 0 && top == 0 && right == w && bottom == h) return nullptr;
  if (!cropped_) cropped_ = ff::makeFrame();
  av_frame_unref(cropped_.get());
  if (av_frame_ref(cropped_.get(), &frame) < 0) return nullptr;
  cropped_->crop_left = size_t(left);
  cropped_->crop_top = size_t(top);
  cropped_->crop_right = size_t(w - right);
  cropped_->crop_bottom = size_t(h - bottom);
  if (av_frame_apply_cropping(cropped_.get(), AV_FRAME_CROP_UNALIGNED) < 0) return nullptr;
  shown = QRectF(double(left) / w, double(top) / h, double(right - left) / w, double(bottom - top) / h);
  return cropped_.get();
}

void StreamSession::showPicture(const AVFrame& whole, std::int64_t position) {
  if (whole.width <= 0 || whole.height <= 0) return;
  const double aspect = whole.sample_aspect_ratio.num > 0 ? av_q2d(whole.sample_aspect_ratio) : 1.0;
  // The stream's own size, whatever the decoder's scale: what the tile says it shows.
  const std::uint64_t own =
      std::uint64_t(std::uint32_t(std::max(1, int(std::lround(whole.width * aspect))) << lowres_)) << 32 |
      std::uint32_t(whole.height << lowres_);
  if (host_.counters.pictureSize.load(std::memory_order_relaxed) != own) host_.counters.pictureSize = own;
  // A zoomed view gets only its part of the picture, converted and scaled at the view's size:
  // the cost of the whole picture in the tile, however far it is zoomed.
  QRectF shownPart = FrameSlot::kWholePicture;
  const QRectF part = host_.visiblePart ? host_.visiblePart() : FrameSlot::kWholePicture;
  const AVFrame* cropped = part == FrameSlot::kWholePicture ? nullptr : cropTo(whole, part, shownPart);
  const AVFrame& frame = cropped ? *cropped : whole;
  // A part's pixels keep the shape of the part asked for (the crop's edges rounded to whole
  // pixels would make the view's picture a pixel short of the view).
  const QSize display = cropped ? QSize(std::max(1, int(std::lround(whole.width * aspect * part.width()))),
                                        std::max(1, int(std::lround(whole.height * part.height()))))
                                : QSize(std::max(1, int(std::lround(frame.width * aspect))), frame.height);
  const QSize box = host_.targetSize();
  const QSize size = box.isEmpty() ? display : display.scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1});

  bool fullRange = false;
  AVPixelFormat format = plainFormat(AVPixelFormat(frame.format), fullRange);
  // A picture at least twice the view's size both ways (a 1080p camera in a tile: H.264 has no
  // reduced-size decoding) is shrunk in YUV first and the small picture then converted: the
  // same picture as swscale's scaled route straight into RGB, for less than half its cost
  // (bench/README.md, decode_cost). Smaller steps (after a reduced-size decode) go straight.
  const AVFrame* source = &frame;
  if (frame.width >= 2 * size.width() && frame.height >= 2 * size.height()) {
    source = shrinker_.shrink(frame, format, size);
    // The decoder's bands are the whole picture's: no band work while only a part is shown.
    if (cropped) shrinker_.notNeeded();
    if (!source) return;
    format = AVPixelFormat(source->format);
  } else {
    shrinker_.notNeeded();
  }
  // Fast bilinear: of swscale's filters the cheapest for the small down-scales left after a
  // reduced-size decode, and indistinguishable from the others at tile sizes.
  SwsContext* before = scaler_.get();
  scaler_.reset(sws_getCachedContext(scaler_.release(), source->width, source->height, format,
                                     size.width(), size.height(), AV_PIX_FMT_RGB32, SWS_FAST_BILINEAR,
                                     nullptr, nullptr, nullptr));
  if (!scaler_) return;
  if (scaler_.get() != before && fullRange) {
    int* inverse = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    sws_getColorspaceDetails(scaler_.get(), &inverse, &srcRange, &table, &dstRange, &brightness,
                             &contrast, &saturation);
    sws_setColorspaceDetails(scaler_.get(), inverse, 1, table, dstRange, brightness, contrast,
                             saturation);
  }

  QImage& image = host_.slot.backBuffer(size);
  if (image.isNull()) return;
  uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
  const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
  sws_scale(scaler_.get(), source->data, source->linesize, 0, source->height, planes, strides);
  if (cropped) av_frame_unref(cropped_.get());  // the decoder may have its buffer back
  host_.slot.publish(position, shownPart);
  const bool first = !videoFlowed_;
  videoFlowed_ = true;
  host_.published(first);
}

}  // namespace gw
