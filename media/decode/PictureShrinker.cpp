#include "media/decode/PictureShrinker.h"

#include "media/decode/HalfShrink.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace gw {
namespace {

// The narrowest tile whose pictures are shrunk in bands.
constexpr int kBandMinWidth = 16;

// Planar 8-bit YUV (4:2:0, 4:2:2, 4:4:4 …): shrunk one plane at a time, each as grey.
bool byPlanes(AVPixelFormat format) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  return d && d->nb_components == 3 && (d->flags & AV_PIX_FMT_FLAG_PLANAR) && !(d->flags & AV_PIX_FMT_FLAG_RGB) &&
         d->comp[0].depth == 8 && d->comp[1].plane == 1 && d->comp[2].plane == 2;
}

}  // namespace

AVPixelFormat plainFormat(AVPixelFormat format, bool& fullRange) {
  fullRange = true;
  switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    default: fullRange = false; return format;
  }
}

void PictureShrinker::attach(AVCodecContext& decoder, bool bands) {
  // Of the decoders with bands only H.264's are measured here: with one thread they come in
  // coded order, top to bottom, each once its lines are final (after the loop filter).
  // libavcodec 5.1's H.264 decoder calls back without announcing AV_CODEC_CAP_DRAW_HORIZ_BAND.
  if (!bands || !decoder.codec || decoder.codec->id != AV_CODEC_ID_H264 || decoder.thread_count != 1) return;
  decoder.opaque = this;
  decoder.draw_horiz_band = &PictureShrinker::band;
  decoder.slice_flags = SLICE_FLAG_CODED_ORDER;
}

// swscale 6 (FFmpeg 5.1) fails an assertion when it is given a 4:2:0 picture in slices with a
// short vertical filter (fast bilinear, point): the chroma lags the luma by more lines than it
// keeps. Each plane on its own, as grey, takes slices fine, and is what the whole picture gets
// too, so both routes give the same small picture.
bool PictureShrinker::prepare(int width, int height, AVPixelFormat format, QSize size) {
  if (!small_ || small_->width != size.width() || small_->height != size.height()) {
    small_ = ff::makeFrame();
    if (!small_) return false;
    small_->format = AV_PIX_FMT_YUV420P;
    small_->width = size.width();
    small_->height = size.height();
    if (av_frame_get_buffer(small_.get(), 0) < 0) {
      small_.reset();
      return false;
    }
    prepared_ = false;
  }
  if (prepared_ && width == sourceWidth_ && height == sourceHeight_ && format == sourceFormat_) return true;
  sourceWidth_ = width;
  sourceHeight_ = height;
  sourceFormat_ = format;
  scalers_ = {};
  plane_ = {};
  prepared_ = false;
  planes_ = byPlanes(format);
  if (!planes_) {
    scalers_[0].reset(sws_getContext(width, height, format, size.width(), size.height(), AV_PIX_FMT_YUV420P,
                                     flags_, nullptr, nullptr, nullptr));
    prepared_ = scalers_[0] != nullptr;
    return prepared_;
  }
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  for (int i = 0; i < 3; ++i) {
    const int inW = i ? AV_CEIL_RSHIFT(width, d->log2_chroma_w) : width;
    const int inH = i ? AV_CEIL_RSHIFT(height, d->log2_chroma_h) : height;
    const int outW = i ? AV_CEIL_RSHIFT(size.width(), 1) : size.width();
    const int outH = i ? AV_CEIL_RSHIFT(size.height(), 1) : size.height();
    Plane& p = plane_[size_t(i)];
    p.width = inW;
    p.lines = inH;
    p.halved = outW * 2 <= inW && outH * 2 <= inH;
    const int fromW = p.halved ? (inW + 1) / 2 : inW;
    const int fromH = p.halved ? (inH + 1) / 2 : inH;
    p.direct = p.halved && fromW == outW && fromH == outH;
    if (p.direct) continue;
    if (p.halved) {
      p.halfStride = (fromW + 31) & ~31;
      p.half.assign(size_t(p.halfStride) * size_t(fromH), 0);
    }
    scalers_[i].reset(sws_getContext(fromW, fromH, AV_PIX_FMT_GRAY8, outW, outH, AV_PIX_FMT_GRAY8, flags_,
                                     nullptr, nullptr, nullptr));
    if (!scalers_[i]) {
      scalers_ = {};
      return false;
    }
  }
  prepared_ = true;
  return true;
}

// Lines [y, y + height) of the picture whose planes are `data`, into small_; in order, from 0.
bool PictureShrinker::scale(const std::uint8_t* const data[], const int linesize[], int y, int height) {
  if (!planes_) {  // the whole picture only
    sws_scale(scalers_[0].get(), data, linesize, y, height, small_->data, small_->linesize);
    return true;
  }
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(sourceFormat_);
  for (int i = 0; i < 3; ++i) {
    const int shift = i ? d->log2_chroma_h : 0;
    const int top = y >> shift;
    const int end = i ? AV_CEIL_RSHIFT(y + height, shift) : y + height;
    if (end <= top) continue;
    const std::uint8_t* source = data[i] + std::ptrdiff_t(top) * linesize[i];
    Plane& p = plane_[size_t(i)];
    std::uint8_t* out[4] = {small_->data[i], nullptr, nullptr, nullptr};
    const int outStride[4] = {small_->linesize[i], 0, 0, 0};
    if (!p.halved) {
      const std::uint8_t* in[4] = {source, nullptr, nullptr, nullptr};
      const int inStride[4] = {linesize[i], 0, 0, 0};
      sws_scale(scalers_[i].get(), in, inStride, top, end - top, out, outStride);
      continue;
    }
    if ((top & 1) || ((end & 1) && end != p.lines)) return false;
    const int halfTop = top / 2;
    if (p.direct) {
      halvePlane(source, linesize[i], p.width, end - top, small_->data[i] + std::ptrdiff_t(halfTop) * small_->linesize[i],
                 small_->linesize[i]);
      continue;
    }
    std::uint8_t* half = p.half.data() + std::ptrdiff_t(halfTop) * p.halfStride;
    halvePlane(source, linesize[i], p.width, end - top, half, p.halfStride);
    const std::uint8_t* in[4] = {half, nullptr, nullptr, nullptr};
    const int inStride[4] = {p.halfStride, 0, 0, 0};
    sws_scale(scalers_[i].get(), in, inStride, halfTop, (end + 1) / 2 - halfTop, out, outStride);
  }
  return true;
}

void PictureShrinker::band(AVCodecContext* decoder, const AVFrame* picture, int* /*offset*/,
                           int y, int type, int height) {
  auto* self = static_cast<PictureShrinker*>(decoder->opaque);
  // A picture that reorders (B-frames) may come out after the next one was decoded into the
  // bands: those go whole. So do fields, which arrive one half at a time.
  if (self->bandSize_.isEmpty() || decoder->has_b_frames > 0 || type != 3 /* PICT_FRAME */ || !picture ||
      height <= 0)
    return;
  if (y == 0) {
    self->bandPicture_ = picture->data[0];
    self->nextLine_ = 0;
    self->chunkStart_ = 0;
  }
  // The decoder's picture is its coded size (1088 lines for 1080p); what it hands out later is
  // cut to the shown size at the bottom and right, which the decoder's own size says.
  if (picture->data[0] != self->bandPicture_ || y != self->nextLine_ || picture->crop_top || picture->crop_left ||
      y + height > decoder->height) {
    self->bandPicture_ = nullptr;  // out of order: this picture goes whole
    return;
  }
  bool fullRange = false;
  const AVPixelFormat format = plainFormat(decoder->pix_fmt, fullRange);
  // Only planar pictures go in bands, each beginning on a line of every plane (swscale's slices
  // must not overlap). swscale 6 also crashes on slices narrower than 8 pixels with fast
  // bilinear, and each chroma plane is half the tile: tiles that narrow go whole.
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  if (!d || (y & ((1 << d->log2_chroma_h) - 1)) || self->bandSize_.width() < kBandMinWidth ||
      !self->prepare(decoder->width, decoder->height, format, self->bandSize_) || !self->planes_) {
    self->bandPicture_ = nullptr;
    return;
  }
  self->nextLine_ = y + height;
  // Bands are put together to chunks of about chunkLines_ (a call to swscale costs as much as a
  // few lines), still small enough to be in the cache; the last band ends the chunk.
  if (self->nextLine_ - self->chunkStart_ < self->chunkLines_ && self->nextLine_ < decoder->height) return;
  if (!self->scale(picture->data, picture->linesize, self->chunkStart_, self->nextLine_ - self->chunkStart_)) {
    self->bandPicture_ = nullptr;
    return;
  }
  self->chunkStart_ = self->nextLine_;
}

const AVFrame* PictureShrinker::shrink(const AVFrame& frame, AVPixelFormat format, QSize size) {
  const bool banded = bandPicture_ && frame.data[0] == bandPicture_ && nextLine_ >= frame.height &&
                      size == bandSize_ && frame.width == sourceWidth_ && frame.height == sourceHeight_ &&
                      format == sourceFormat_ && !(frame.flags & AV_FRAME_FLAG_CORRUPT) &&
                      frame.decode_error_flags == 0;
  bandPicture_ = nullptr;
  bandSize_ = size;
  if (banded) {
    ++fromBands_;
    return small_.get();
  }
  if (!prepare(frame.width, frame.height, format, size)) return nullptr;
  scale(frame.data, frame.linesize, 0, frame.height);
  ++whole_;
  return small_.get();
}

}  // namespace gw
