#pragma once
// Brings a large decoded picture (a 1080p camera in a tile) down to a small YUV 4:2:0 picture
// of the view's size, which is then only colour-converted. Where the decoder can hand out its
// picture in bands while decoding (H.264), the bands are shrunk as they are finished, while
// they are still in the cache, instead of reading the whole 3 MB picture again afterwards
// (1.5–2 % less CPU for the 1080p wall, bench/README.md). Any picture whose bands did not all
// arrive in order, for this size, is shrunk whole, so both routes give the same picture.
//
// Worker thread only: the band callback runs inside avcodec_send_packet on the caller's thread.
#include <QSize>
#include <array>
#include <cstdint>
#include <vector>

#include "media/FfmpegHandles.h"

namespace gw {

// Full-range ("J") formats are the plain ones with the range said separately.
AVPixelFormat plainFormat(AVPixelFormat format, bool& fullRange);

class PictureShrinker {
 public:
  // `flags`: swscale's filter. Bands are shrunk in chunks of at least `chunkLines` lines.
  explicit PictureShrinker(int flags = SWS_FAST_BILINEAR, int chunkLines = 64)
      : flags_(flags), chunkLines_(chunkLines) {}

  // Sets the decoder up to hand out its bands here (before avcodec_open2; one thread). Does
  // nothing for a decoder that cannot, or when `bands` is false. The shrinker must outlive
  // every decode of `decoder`.
  void attach(AVCodecContext& decoder, bool bands = true);

  // `frame` in `size`, YUV 4:2:0 with the values in the frame's range (`format` is its format
  // with the range taken out). The bands' picture when they covered exactly this one; the
  // frame shrunk whole otherwise. Null when swscale cannot. Valid until the next call or decode.
  const AVFrame* shrink(const AVFrame& frame, AVPixelFormat format, QSize size);

  // The picture went to the view another way: no more band work until the next shrink().
  void notNeeded() { bandSize_ = QSize(); }

  // How many pictures came from bands, and how many were shrunk whole.
  std::uint64_t fromBands() const { return fromBands_; }
  std::uint64_t whole() const { return whole_; }

 private:
  static void band(AVCodecContext* decoder, const AVFrame* picture, int* offset, int y,
                   int type, int height);
  bool prepare(int width, int height, AVPixelFormat format, QSize size);
  // False when lines [y, y + height) cannot be halved on their own (they begin or end between
  // the two lines of a pair): the picture then goes whole.
  bool scale(const std::uint8_t* const data[], const int linesize[], int y, int height);

  // One per plane for planar YUV (planes_), else one for the whole picture. A plane shrunk to
  // half or less is halved first (HalfShrink.h), into half_ or, when half is its size, straight
  // into small_ without a scaler.
  std::array<ff::SwsContextPtr, 3> scalers_;
  struct Plane {
    int width = 0, lines = 0;  // of the source picture's plane
    bool halved = false;
    bool direct = false;
    std::vector<std::uint8_t> half;
    int halfStride = 0;
  };
  std::array<Plane, 3> plane_;
  bool prepared_ = false;
  bool planes_ = false;
  ff::FramePtr small_;
  // What scaler_ and small_ were made for.
  int sourceWidth_ = 0, sourceHeight_ = 0;
  AVPixelFormat sourceFormat_ = AV_PIX_FMT_NONE;
  // Where the bands go: the size of the last picture shown through here (empty: no band work).
  QSize bandSize_;
  // The picture the bands so far belong to, and the first line not yet shrunk; null after a
  // band out of order.
  const std::uint8_t* bandPicture_ = nullptr;
  int nextLine_ = 0;
  int chunkStart_ = 0;  // the first line of the bands not yet shrunk
  int flags_;
  int chunkLines_;
  std::uint64_t fromBands_ = 0;
  std::uint64_t whole_ = 0;
};

}  // namespace gw
