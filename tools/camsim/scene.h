// What a simulated camera's picture shows besides its background: a still scene with sensor
// noise (--scene still), an object that crosses the picture on a motion command, a change of
// light and a flicker on command. The control port sets a camera's SceneControl on the main
// thread; the pipeline's source probe reads it on GStreamer's streaming thread and draws into
// each raw frame before the overlay, the timestamp strip and the encoder.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace gw::camsim {

// Written by the main thread, read by the streaming thread: atomics only.
struct SceneControl {
  std::atomic<std::int64_t> crossingStartUs{-1};  // monotonic µs the object set off; -1: none
  std::atomic<int> crossingMs{2000};
  std::atomic<int> lightFrom{0}, lightTo{0};  // luma added to every pixel, ramped
  std::atomic<std::int64_t> rampStartUs{0};
  std::atomic<int> rampMs{0};
  std::atomic<int> flicker{0};  // luma added to every other frame; 0: none

  // The object sets off now (again, if it was crossing).
  void startCrossing();
  // The light goes to `level` over `overMs` (0: at once) from where it is now.
  void rampLight(int level, int overMs);
  int lightNow(std::int64_t nowUs) const;
  // Whether the object is crossing at `nowUs`, and its left edge as a share of the width.
  bool crossing(std::int64_t nowUs, double* progress) const;
};

struct SceneSettings {
  bool still = false;   // a fixed picture instead of the pattern's
  double noise = 0;     // sensor noise, standard deviation in luma levels
  std::shared_ptr<SceneControl> control = std::make_shared<SceneControl>();
};

// One pipeline's drawing state (its still picture, its noise): made with the pipeline, used by
// its streaming thread only.
class SceneDrawer {
 public:
  explicit SceneDrawer(SceneSettings settings);
  // Draws into an I420 frame's luma plane (and greys the chroma of the object).
  void draw(std::uint8_t* y, int yStride, std::uint8_t* u, std::uint8_t* v, int uvStride, int width, int height);

 private:
  void makeStill(int width, int height);

  SceneSettings settings_;
  std::vector<std::uint8_t> still_;
  int stillWidth_ = 0, stillHeight_ = 0;
  std::vector<std::int8_t> noise_;
  std::minstd_rand random_{12345};
  std::uint64_t frames_ = 0;
};

std::int64_t monotonicUs();

}  // namespace gw::camsim
