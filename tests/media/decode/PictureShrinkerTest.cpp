// The shrink of large pictures into a tile: shrunk in bands while the decoder works, the small
// picture is the one the whole picture gives; a stream that reorders (B-frames) or a decoder
// without bands falls back to the whole picture.
#include <gtest/gtest.h>

#include <cmath>

#include "MediaClips.h"
#include "media/decode/PictureShrinker.h"

namespace gw {
namespace {

struct Decoder {
  ff::FormatContextPtr input;
  ff::CodecContextPtr codec;
  int stream = -1;
};

// One thread and low delay, as the movies decode.
bool open(const QString& path, Decoder& d, PictureShrinker& shrinker, bool bands) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0) return false;
  d.input.reset(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return false;
  d.stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (d.stream < 0) return false;
  const AVCodecParameters* p = raw->streams[d.stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(p->codec_id);
  d.codec.reset(avcodec_alloc_context3(codec));
  if (!d.codec || avcodec_parameters_to_context(d.codec.get(), p) < 0) return false;
  d.codec->thread_count = 1;
  d.codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
  shrinker.attach(*d.codec, bands);
  return avcodec_open2(d.codec.get(), codec, nullptr) == 0;
}

// PSNR of two small YUV 4:2:0 pictures over all three planes.
double psnr(const AVFrame& a, const AVFrame& b) {
  double sum = 0;
  double n = 0;
  for (int plane = 0; plane < 3; ++plane) {
    const int w = plane ? (a.width + 1) / 2 : a.width;
    const int h = plane ? (a.height + 1) / 2 : a.height;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double d = double(a.data[plane][y * a.linesize[plane] + x]) - b.data[plane][y * b.linesize[plane] + x];
        sum += d * d;
        n += 1;
      }
  }
  return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * n / sum);
}

// `frame` shrunk to `size` by swscale's area filter in one call: a reference made another way.
ff::FramePtr areaShrunk(const AVFrame& frame, QSize size) {
  bool fullRange = false;
  const AVPixelFormat format = plainFormat(AVPixelFormat(frame.format), fullRange);
  ff::SwsContextPtr scaler(sws_getContext(frame.width, frame.height, format, size.width(), size.height(),
                                          AV_PIX_FMT_YUV420P, SWS_AREA, nullptr, nullptr, nullptr));
  ff::FramePtr out = ff::makeFrame();
  out->format = AV_PIX_FMT_YUV420P;
  out->width = size.width();
  out->height = size.height();
  if (!scaler || av_frame_get_buffer(out.get(), 0) < 0) return nullptr;
  sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, out->data, out->linesize);
  return out;
}

struct ShrinkCase {
  test::ClipRecipe clip;
  bool bands;                  // whether the pictures are expected to come from bands
  QSize tile = QSize(160, 90);  // 640 × 360 shrunk 4:1; 360 lines are decoded as 368
};

class PictureShrink : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(PictureShrink, BandsGiveTheWholePicturesShrinkOrStepAside) {
  const ShrinkCase c = GetParam();
  const QString path = test::clip(c.clip);
  ASSERT_FALSE(path.isEmpty());
  // The same stream decoded twice in step: once shrunk in bands, once whole.
  PictureShrinker banded, whole;
  Decoder a, b;
  ASSERT_TRUE(open(path, a, banded, true));
  ASSERT_TRUE(open(path, b, whole, false));
  const QSize tile = c.tile;
  ff::PacketPtr packet = ff::makePacket();
  ff::FramePtr fa = ff::makeFrame(), fb = ff::makeFrame();
  ff::FramePtr kept = ff::makeFrame();
  int pictures = 0;
  double worst = 99.0;
  double worstAgainstArea = 99.0;
  while (av_read_frame(a.input.get(), packet.get()) >= 0) {
    if (packet->stream_index == a.stream) {
      ASSERT_GE(avcodec_send_packet(a.codec.get(), packet.get()), 0);
      ASSERT_GE(avcodec_send_packet(b.codec.get(), packet.get()), 0);
      while (avcodec_receive_frame(a.codec.get(), fa.get()) == 0) {
        ASSERT_EQ(avcodec_receive_frame(b.codec.get(), fb.get()), 0);
        const AVFrame* small = banded.shrink(*fa, AVPixelFormat(fa->format), tile);
        ASSERT_NE(small, nullptr);
        // Kept aside: the other shrinker's picture is valid until its next call only.
        av_frame_unref(kept.get());
        ASSERT_GE(av_frame_ref(kept.get(), small), 0);
        const AVFrame* reference = whole.shrink(*fb, AVPixelFormat(fb->format), tile);
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(QSize(kept->width, kept->height), tile);
        worst = std::min(worst, psnr(*kept, *reference));
        if (const ff::FramePtr area = areaShrunk(*fb, tile))
          worstAgainstArea = std::min(worstAgainstArea, psnr(*reference, *area));
        ++pictures;
        av_frame_unref(fa.get());
        av_frame_unref(fb.get());
      }
    }
    av_packet_unref(packet.get());
  }
  ASSERT_GT(pictures, 20);
  EXPECT_GE(worst, 50.0);
  // Fast bilinear aliases on the clips' fine detail (4:1 gives 21 dB, exactly half 30); a wrong
  // plane or line gives far less. Tiles a few pixels wide are mostly edge.
  if (tile.width() >= 160) {
    EXPECT_GE(worstAgainstArea, 20.0) << "the small picture is the stream's picture";
  }
  // The first picture shows the size the bands are to have; every later one comes from them.
  EXPECT_EQ(banded.fromBands(), c.bands ? std::uint64_t(pictures - 1) : 0u);
  EXPECT_EQ(whole.fromBands(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, PictureShrink,
    ::testing::Values(
        // Deblocked pictures: the bands trail the decoded lines by the loop filter's reach.
        ShrinkCase{{"h264-nob.mkv", "libx264", nullptr, 640, 360, 1.2, "-bf 0 -preset veryfast"}, true},
        // Without the loop filter the bands are the macroblock rows themselves.
        ShrinkCase{{"h264-nodeblock.mkv", "libx264", nullptr, 640, 360, 1.2, "-bf 0 -tune zerolatency -preset ultrafast"}, true},
        // Exactly half the picture: the bands are halved straight into the tile's picture.
        ShrinkCase{{"h264-nob.mkv", "libx264", nullptr, 640, 360, 1.2, "-bf 0 -preset veryfast"}, true, QSize(320, 180)},
        // Larger than half: no halving, swscale alone.
        ShrinkCase{{"h264-nob.mkv", "libx264", nullptr, 640, 360, 1.2, "-bf 0 -preset veryfast"}, true, QSize(400, 226)},
        // Tiles too narrow for swscale's slices go whole.
        ShrinkCase{{"h264-nob.mkv", "libx264", nullptr, 640, 360, 1.2, "-bf 0 -preset veryfast"}, false, QSize(14, 8)},
        // Pictures that come out in another order than they are decoded go whole.
        ShrinkCase{{"h264-bframes.mkv", "libx264", nullptr, 640, 360, 1.2, "-bf 2 -preset veryfast"}, false},
        // A decoder without bands here (MPEG-4 Part 2) goes whole.
        ShrinkCase{{"mpeg4-large.mkv", "mpeg4", nullptr, 640, 360, 1.2, nullptr}, false}),
    [](const ::testing::TestParamInfo<ShrinkCase>& info) {
      std::string name = std::string(info.param.clip.name) + "_" + std::to_string(info.param.tile.width());
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

}  // namespace
}  // namespace gw
