// Motion in the picture, on pictures made here: a still scene with sensor noise, a clock and
// a strip of cells that change every picture, and what happens to it (an object crossing, the
// light changing, a freeze, a flicker), as a table.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "media/decode/PictureMotion.h"

namespace gw {
namespace {

using namespace std::chrono_literals;
using Sensitivity = PictureMotionSettings::Sensitivity;

constexpr int kW = 320, kH = 240, kFps = 25;

// What the scene does, for the picture at time t (seconds from the start).
struct Happening {
  std::function<int(double t)> light = [](double) { return 0; };  // added to every pixel
  std::function<int(double t)> lamp = [](double) { return 0; };   // added to the left half
  // An object (luma 230) crossing from left to right between these times, at mid height.
  double objectFrom = -1, objectTo = -1;
  std::function<bool(double t)> delivered = [](double) { return true; };  // false: no picture (a freeze)
};

class Scene {
 public:
  // A gradient with a checkered wall; noise like a sensor's in daylight after the encoder.
  Scene() : noise_(1 << 16), base_(std::size_t(kW * kH)), picture_(base_.size()) {
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0, 3.0);
    for (auto& n : noise_) n = std::int16_t(std::lround(std::clamp(gauss(random), -12.0, 12.0)));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) base_[std::size_t(y * kW + x)] = std::int16_t(60 + 100 * x / kW + (((x / 40) + (y / 40)) % 2) * 30);
    rows_ = std::mt19937(11);
  }
  // The picture at time t, with a clock at the top left (eight digit cells whose pattern
  // follows the second) and a strip of 32 cells along the bottom, as the simulator's.
  const std::vector<std::uint8_t>& at(double t, const Happening& h, int frame) {
    std::vector<std::int16_t> scene = base_;
    const int second = int(t);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 96; ++x) {
        const int digit = x / 12;
        const int shown = digit == 7 ? second % 10 : digit == 6 ? (second / 10) % 6 : 0;
        scene[std::size_t(y * kW + x)] = ((x % 12) < 2 + shown % 7 && (y % 10) < 2 + shown / 2) ? 220 : 30;
      }
    // Half of the strip's cells are the bits of the time in milliseconds (each flips at its
    // own pace, from every picture to once a minute), half change at random (a checksum).
    const unsigned ms = unsigned(t * 1000);
    for (int y = kH - 8; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const unsigned cell = unsigned(x * 32 / kW);
        const unsigned bit = cell < 16 ? ms >> (15 - cell) & 1 : (unsigned(frame) * 2654435761u + cell * 40503u) >> 13 & 1;
        scene[std::size_t(y * kW + x)] = bit ? 235 : 16;
      }
    if (h.objectFrom >= 0 && t >= h.objectFrom && t <= h.objectTo) {
      const int left = int((t - h.objectFrom) / (h.objectTo - h.objectFrom) * (kW + 40)) - 40;
      for (int y = kH / 3; y < 2 * kH / 3; ++y)
        for (int x = std::max(0, left); x < std::min(kW, left + 40); ++x) scene[std::size_t(y * kW + x)] = 230;
    }
    const int light = h.light(t);
    const int lamp = h.lamp(t);
    for (int y = 0; y < kH; ++y) {
      const std::int16_t* noise = noise_.data() + rows_() % (noise_.size() - kW);
      for (int x = 0; x < kW; ++x) {
        const std::size_t i = std::size_t(y * kW + x);
        picture_[i] = std::uint8_t(std::clamp(scene[i] + light + (x < kW / 2 ? lamp : 0) + noise[x], 0, 255));
      }
    }
    return picture_;
  }

 private:
  std::vector<std::int16_t> noise_;
  std::vector<std::int16_t> base_;
  std::vector<std::uint8_t> picture_;
  std::mt19937 rows_;
};

struct Outcome {
  int reports = 0;
  double firstReport = -1;
};

Outcome play(const Happening& h, double seconds, PictureMotionSettings settings) {
  Scene scene;
  PictureMotion detector(settings);
  const auto origin = std::chrono::steady_clock::time_point(100h);
  Outcome run;
  // The detector looks at most every 90 ms: of a camera's 25 pictures a second it takes every
  // third, so only those are made (and the others would be passed over unread).
  for (int frame = 0; frame < int(seconds * kFps); frame += 3) {
    const double t = double(frame) / kFps;
    if (!h.delivered(t)) continue;
    const auto& p = scene.at(t, h, frame);
    const auto at = origin + std::chrono::microseconds(std::int64_t(t * 1e6));
    if (detector.look(p.data(), kW, kH, kW, at)) {
      if (run.reports++ == 0) run.firstReport = t;
    }
  }
  return run;
}

// The blocks the object's band covers (rows 6 to 11 of 18), ignored.
PictureMotionSettings maskedBand(Sensitivity s) {
  PictureMotionSettings settings;
  settings.sensitivity = s;
  for (int row = 5; row <= 12; ++row) settings.mask[std::size_t(row)] = 0xffffffffu;
  return settings;
}

TEST(PictureMotion, FindsACrossingObjectAndNothingElse) {
  const struct {
    const char* what;
    Happening happening;
    bool motion;
  } cases[] = {
      {"the still scene", {}, false},
      {"a slow change of light (+60 over 20 s)", {.light = [](double t) { return int(t * 3); }}, false},
      {"the light switched on", {.light = [](double t) { return t > 10 ? 50 : 0; }}, false},
      {"a lamp lighting half the picture", {.lamp = [](double t) { return t > 10 ? 50 : 0; }}, false},
      {"a light flickering at 25 Hz", {.light = [](double t) { return (int(t * kFps) % 2) * 30; }}, false},
      {"a freeze of 4 s and the picture back, changed",
       {.light = [](double t) { return t > 12 ? 40 : 0; }, .delivered = [](double t) { return t < 8 || t > 12; }},
       false},
      {"an object crossing in 2 s", {.objectFrom = 12, .objectTo = 14}, true},
      {"an object crossing in 5 s", {.objectFrom = 12, .objectTo = 17}, true},
  };
  for (const auto& c : cases)
    for (Sensitivity s : {Sensitivity::Low, Sensitivity::Medium, Sensitivity::High}) {
      PictureMotionSettings settings;
      settings.sensitivity = s;
      const Outcome run = play(c.happening, 20, settings);
      if (c.motion) {
        EXPECT_GE(run.reports, 1) << c.what << ", sensitivity " << int(s);
        EXPECT_LE(run.reports, 5) << c.what << ": at most one a second";
        EXPECT_LT(run.firstReport - c.happening.objectFrom, 1.0) << c.what << ", sensitivity " << int(s);
      } else {
        EXPECT_EQ(run.reports, 0) << c.what << ", sensitivity " << int(s);
      }
      if (c.motion) {
        const Outcome masked = play(c.happening, 20, maskedBand(s));
        EXPECT_EQ(masked.reports, 0) << c.what << " in a masked band, sensitivity " << int(s);
      }
    }
}

TEST(PictureMotion, LooksAtEightBitLumaOnlyAndSurvivesOddPictures) {
  PictureMotion detector;
  const auto at = std::chrono::steady_clock::time_point(1h);
  std::vector<std::uint8_t> tiny(4, 0);
  // Too small, a stride shorter than a row, no data: nothing looked at, nothing read out of bounds.
  EXPECT_FALSE(detector.look(tiny.data(), 1, 1, 1, at));
  EXPECT_FALSE(detector.look(tiny.data(), 2, 2, 1, at));
  EXPECT_FALSE(detector.look(nullptr, 2, 2, 2, at));
  EXPECT_TRUE(detector.look(tiny.data(), 2, 2, 2, at) == false);
  // A picture smaller than the grey copy, and one not a multiple of it, are sampled within bounds.
  std::vector<std::uint8_t> odd(std::size_t(97 * 53), 100);
  for (int i = 0; i < 20; ++i) detector.look(odd.data(), 97, 53, 97, at + i * 100ms);
  EXPECT_EQ(detector.changedBlocks(), 0);

  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_RGB24;
  frame->width = 64;
  frame->height = 48;
  ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
  EXPECT_FALSE(detector.look(*frame, at + 5s));
  EXPECT_FALSE(detector.supported());
  av_frame_free(&frame);
  frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_NV12;
  frame->width = 64;
  frame->height = 48;
  ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
  detector.look(*frame, at + 6s);
  EXPECT_TRUE(detector.supported());
  av_frame_free(&frame);
}

}  // namespace
}  // namespace gw
