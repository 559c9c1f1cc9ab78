#include "scene.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gw::camsim {

std::int64_t monotonicUs() { return g_get_monotonic_time(); }

void SceneControl::startCrossing() { crossingStartUs = monotonicUs(); }

void SceneControl::rampLight(int level, int overMs) {
  const std::int64_t now = monotonicUs();
  lightFrom = lightNow(now);
  lightTo = level;
  rampMs = std::max(0, overMs);
  rampStartUs = now;
}

int SceneControl::lightNow(std::int64_t nowUs) const {
  const int from = lightFrom, to = lightTo, ms = rampMs;
  const std::int64_t elapsedMs = (nowUs - rampStartUs) / 1000;
  if (ms <= 0 || elapsedMs >= ms) return to;
  if (elapsedMs <= 0) return from;
  return from + int((to - from) * elapsedMs / ms);
}

bool SceneControl::crossing(std::int64_t nowUs, double* progress) const {
  const std::int64_t start = crossingStartUs;
  const int ms = std::max(100, crossingMs.load());
  if (start < 0 || nowUs < start || nowUs - start > std::int64_t(ms) * 1000) return false;
  *progress = double(nowUs - start) / (double(ms) * 1000.0);
  return true;
}

SceneDrawer::SceneDrawer(SceneSettings settings) : settings_(std::move(settings)) {
  if (settings_.noise > 0) {
    // Gaussian noise, as a sensor's, from a table read at a random place for every row: each
    // picture's noise differs, and drawing it costs a copy.
    std::normal_distribution<double> gauss(0, settings_.noise);
    std::mt19937 table(99);
    noise_.resize(1 << 18);
    for (auto& n : noise_) n = std::int8_t(std::clamp(std::lround(gauss(table)), -60L, 60L));
  }
}

// A yard: a bright sky, a darker ground, a house with windows and a fence. Fixed, so that any
// change a detector sees is noise, light or the object.
void SceneDrawer::makeStill(int width, int height) {
  still_.assign(std::size_t(width) * std::size_t(height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int v = y < height * 2 / 5 ? 170 - 40 * y / height : 70 + 30 * x / width;
      const bool house = x > width / 2 && x < width * 4 / 5 && y > height / 4 && y < height * 3 / 5;
      if (house) v = 120;
      const bool window = house && ((x - width / 2) % (width / 12)) < width / 24 && ((y - height / 4) % (height / 8)) < height / 16;
      if (window) v = 40;
      if (y > height * 3 / 5 && y < height * 2 / 3 && (x % (width / 20)) < width / 60) v = 150;  // the fence
      still_[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint8_t(v);
    }
  stillWidth_ = width;
  stillHeight_ = height;
}

void SceneDrawer::draw(std::uint8_t* y, int yStride, std::uint8_t* u, std::uint8_t* v, int uvStride, int width,
                       int height) {
  ++frames_;
  if (settings_.still) {
    if (stillWidth_ != width || stillHeight_ != height) makeStill(width, height);
    for (int row = 0; row < height; ++row)
      std::memcpy(y + std::ptrdiff_t(row) * yStride, still_.data() + std::size_t(row) * std::size_t(width), std::size_t(width));
  }
  const SceneControl& c = *settings_.control;
  const std::int64_t now = monotonicUs();
  double progress = 0;
  if (c.crossing(now, &progress)) {
    // A light box an eighth of the picture wide and a third high, from beyond the left edge
    // to beyond the right one, at mid height.
    const int w = std::max(8, width / 8), h = std::max(8, height / 3);
    const int left = int(progress * (width + w)) - w;
    const int top = (height - h) / 2;
    for (int row = top; row < top + h; ++row) {
      std::uint8_t* line = y + std::ptrdiff_t(row) * yStride;
      for (int x = std::max(0, left); x < std::min(width, left + w); ++x) line[x] = 230;
    }
    for (int row = top / 2; row < (top + h) / 2; ++row)
      for (int x = std::max(0, left / 2); x < std::min(width / 2, (left + w) / 2); ++x) {
        u[std::ptrdiff_t(row) * uvStride + x] = 128;
        v[std::ptrdiff_t(row) * uvStride + x] = 128;
      }
  }
  const int light = c.lightNow(now) + ((frames_ & 1) ? c.flicker.load() : 0);
  const bool noisy = !noise_.empty();
  if (light == 0 && !noisy) return;
  for (int row = 0; row < height; ++row) {
    std::uint8_t* line = y + std::ptrdiff_t(row) * yStride;
    const std::int8_t* n = noisy ? noise_.data() + random_() % (noise_.size() - std::size_t(width)) : nullptr;
    for (int x = 0; x < width; ++x) {
      const int value = line[x] + light + (n ? n[x] : 0);
      line[x] = std::uint8_t(value < 16 ? 16 : value > 235 ? 235 : value);
    }
  }
}

}  // namespace gw::camsim
