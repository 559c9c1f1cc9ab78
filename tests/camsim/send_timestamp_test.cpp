// The send-timestamp strip survives what happens to a frame between the camera and a screen
// grab: conversion to RGB and scaling (with libswscale, as the live view does), a tile placed
// inside a larger picture, a decoy pattern that looks like the timing row. Damage is refused.
extern "C" {
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "stamp/send_timestamp.h"

namespace gw::camsim {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct I420Frame {
  std::vector<std::uint8_t> y, u, v;
  // A grey ramp with bars that look like the timing row, `decoyGap` rows above the strip.
  explicit I420Frame(int decoyGap = 8)
      : y(kWidth * kHeight), u(kWidth * kHeight / 4, 128), v(kWidth * kHeight / 4, 128) {
    for (int row = 0; row < kHeight; ++row)
      for (int x = 0; x < kWidth; ++x)
        y[row * kWidth + x] = static_cast<std::uint8_t>(40 + (x + row) % 160);
    const StampGeometry g = stampGeometry(kWidth, kHeight);
    for (int row = g.top - g.rowHeight - decoyGap; row < g.top - decoyGap; ++row)
      for (int x = 0; x < kWidth; ++x)
        y[row * kWidth + x] = ((x / g.cellWidth) % 2 == 0) ? 235 : 16;
  }
  void stamp(std::int64_t ms) {
    drawSendTimestamp(y.data(), kWidth, u.data(), v.data(), kWidth / 2, kWidth, kHeight, ms);
  }
};

// RGB24 picture of the frame at width x height, scaled with the given libswscale filter.
std::vector<std::uint8_t> toRgb(const I420Frame& frame, int width, int height, int flags) {
  SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, width, height,
                                   AV_PIX_FMT_RGB24, flags, nullptr, nullptr, nullptr);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  const std::uint8_t* src[3] = {frame.y.data(), frame.u.data(), frame.v.data()};
  const int srcStride[3] = {kWidth, kWidth / 2, kWidth / 2};
  std::uint8_t* dst[1] = {rgb.data()};
  const int dstStride[1] = {width * 3};
  sws_scale(sws, src, srcStride, 0, kHeight, dst, dstStride);
  sws_freeContext(sws);
  return rgb;
}

struct ScaleCase {
  int width;
  int height;
  int flags;
  const char* what;
};

class StampScaling : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(StampScaling, DecodesAfterConversionAndScaling) {
  const ScaleCase c = GetParam();
  for (const std::int64_t ms : {std::int64_t{0}, std::int64_t{1797599769147},
                                std::int64_t{0xFFFFFFFFFFFF}, std::int64_t{0x555555555555}}) {
    I420Frame frame;
    frame.stamp(ms);
    const auto rgb = toRgb(frame, c.width, c.height, c.flags);
    std::int64_t decoded = -1;
    ASSERT_TRUE(decodeSendTimestampRgb24(rgb.data(), c.width, c.height, c.width * 3, &decoded))
        << c.what << " ms=" << ms;
    EXPECT_EQ(decoded, ms) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StampScaling,
    ::testing::Values(ScaleCase{640, 480, SWS_BILINEAR, "full size"},
                      ScaleCase{320, 240, SWS_BICUBIC, "half, bicubic"},
                      ScaleCase{200, 150, SWS_BILINEAR, "tile, bilinear"},
                      ScaleCase{200, 150, SWS_AREA, "tile, area"},
                      ScaleCase{200, 150, SWS_FAST_BILINEAR, "tile, fast bilinear"},
                      ScaleCase{240, 150, SWS_BILINEAR, "tile stretched wider"}));

// A screen grab of a tile: the picture sits inside a frame of other colours, white on the left
// (where the strip's first cell is white) and black on the right (its last cell is black).
TEST(Stamp, DecodesATileInsideALargerGrabAs32BitPixels) {
  const std::int64_t ms = 1797599769147;
  I420Frame frame(0);  // the decoy touches the strip: it looks like a taller timing row
  frame.stamp(ms);
  const auto tile = toRgb(frame, 200, 150, SWS_BILINEAR);
  const int w = 260, h = 200, left = 30, top = 20;
  std::vector<std::uint8_t> grab(static_cast<std::size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < left; ++x) std::memset(&grab[(y * w + x) * 4], 255, 4);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      std::uint8_t* p = &grab[((top + y) * w + left + x) * 4];
      const std::uint8_t* s = &tile[(y * 200 + x) * 3];
      p[0] = s[2];  // B, G, R, X as QImage::Format_RGB32 lays them out on this machine
      p[1] = s[1];
      p[2] = s[0];
      p[3] = 255;
    }
  std::int64_t decoded = -1;
  ASSERT_TRUE(decodeSendTimestamp(grab.data(), w, h, w * 4, &decoded));
  EXPECT_EQ(decoded, ms);
}

TEST(Stamp, RefusesPicturesWithoutAnIntactStrip) {
  I420Frame frame;
  auto rgb = toRgb(frame, 200, 150, SWS_BILINEAR);
  std::int64_t decoded = -1;
  EXPECT_FALSE(decodeSendTimestampRgb24(rgb.data(), 200, 150, 600, &decoded)) << "no strip";

  // One data cell turned over: the CRC no longer matches.
  frame.stamp(1797599769147);
  const StampGeometry g = stampGeometry(kWidth, kHeight);
  const int x = g.left + 10 * g.cellWidth;  // column 10
  for (int y = g.top + g.rowHeight; y < g.top + 2 * g.rowHeight; ++y)
    for (int i = 0; i < g.cellWidth; ++i)
      frame.y[y * kWidth + x + i] = frame.y[y * kWidth + x + i] > 128 ? 16 : 235;
  rgb = toRgb(frame, kWidth, kHeight, SWS_BILINEAR);
  EXPECT_FALSE(decodeSendTimestampRgb24(rgb.data(), kWidth, kHeight, kWidth * 3, &decoded));

  EXPECT_FALSE(decodeSendTimestampRgb24(rgb.data(), 10, 10, 30, &decoded)) << "too small";
  EXPECT_FALSE(decodeSendTimestampRgb24(nullptr, kWidth, kHeight, kWidth * 3, &decoded));
  EXPECT_FALSE(decodeSendTimestampRgb24(rgb.data(), kWidth, kHeight, 3, &decoded)) << "bad stride";
}

TEST(Stamp, GeometryFollowsTheFrameWidth) {
  const StampGeometry g = stampGeometry(640, 480);
  EXPECT_EQ(g.cellWidth, 20);
  EXPECT_EQ(g.rowHeight, 15);
  EXPECT_EQ(g.left, 0);
  EXPECT_EQ(g.top, 480 - 45);
  const StampGeometry odd = stampGeometry(650, 100);
  EXPECT_EQ(odd.left, (650 - 640) / 2);
  EXPECT_EQ(stampGeometry(40, 30).cellWidth, 0) << "too small for a strip";
}

}  // namespace
}  // namespace gw::camsim
