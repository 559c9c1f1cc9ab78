#pragma once
// Finds motion in a camera's picture itself, for cameras that report none: a small grey copy
// of every few decoded pictures (kWidth × kHeight, four samples averaged per pixel, straight
// from the luma plane), compared with the copy before it. A pixel changed when it differs by
// more than the sensitivity's noise threshold once the whole picture's change of brightness is
// taken out; a block of 5 × 5 pixels changed when enough of its pixels did; motion is enough
// changed blocks that touch, reaching over two rows and two columns, outside the mask and
// outside blocks that never keep still, held for kHoldTime. It fires at most once per
// kReportGap.
//
// What it must not take for motion: sensor noise (the threshold), a slow change of light (the
// brightness offset), text that changes now and then such as a clock (a change that is over
// in one comparison is not held), a part of the picture that changes all the time such as a
// frame counter or a flickering light (its blocks are learned as restless and left out), and
// a picture that froze and resumes (a gap between pictures starts the comparison afresh, and a
// new connection brings a new detector, which learns for kWarmUp before it reports).
//
// No Qt, no locks: one detector per connection, on its movie's worker.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace gw {

struct PictureMotionSettings {
  enum class Sensitivity { Low, Medium, High };
  static constexpr int kColumns = 32;  // the mask's cells are the detector's blocks
  static constexpr int kRows = 18;
  Sensitivity sensitivity = Sensitivity::Medium;
  // One word per row of blocks, the leftmost block the highest bit: set bits are ignored.
  std::array<std::uint32_t, kRows> mask{};
  bool operator==(const PictureMotionSettings&) const = default;
};

class PictureMotion {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 90;
  static constexpr int kBlock = 5;
  static constexpr auto kInterval = std::chrono::milliseconds(90);   // between two looks
  static constexpr auto kHoldTime = std::chrono::milliseconds(200);  // motion this long counts
  static constexpr auto kReportGap = std::chrono::seconds(1);
  static constexpr auto kWarmUp = std::chrono::seconds(2);           // learning, after the start
  static constexpr auto kGap = std::chrono::seconds(1);              // longer: compare afresh

  explicit PictureMotion(const PictureMotionSettings& settings = {});

  void setSettings(const PictureMotionSettings& settings);
  const PictureMotionSettings& settings() const { return settings_; }

  // Looks at a decoded picture that arrived at `at`; true when it makes motion reported.
  // Pictures whose first plane is not 8-bit luma (RGB, palettes, deeper samples) are not
  // looked at (supported() turns false).
  bool look(const AVFrame& frame, TimePoint at);
  // The same for a bare luma plane (tests, the benchmark).
  bool look(const std::uint8_t* luma, int width, int height, int stride, TimePoint at, int step = 1);

  bool supported() const { return supported_; }
  // What the last comparison saw: the blocks of the largest changed thing (tests, the benchmark).
  int changedBlocks() const { return changedBlocks_; }
  int restlessBlocks() const;
  int looks() const { return looks_; }

 private:
  static constexpr int kBlocks = PictureMotionSettings::kColumns * PictureMotionSettings::kRows;
  void sample(const std::uint8_t* luma, int width, int height, int stride, int step);
  bool compare(TimePoint at);
  static int largestThing(std::array<bool, PictureMotionSettings::kColumns * PictureMotionSettings::kRows>& changed);
  bool masked(int block) const;

  PictureMotionSettings settings_;
  int threshold_ = 0;    // per pixel, grey levels
  int minBlocks_ = 0;    // changed blocks that make motion
  bool supported_ = true;

  std::array<std::uint8_t, kWidth * kHeight> grey_{};
  std::array<std::uint8_t, kWidth * kHeight> previous_{};
  bool havePrevious_ = false;
  // Source columns of each grey column's two samples, for the width they were made for.
  std::vector<int> columnA_, columnB_;
  int columnsFor_ = -1;
  int columnsStep_ = 0;

  // How often each block changed lately, 0 … 65535; restless blocks are left out.
  std::array<std::uint16_t, kBlocks> activity_{};
  std::array<bool, kBlocks> restless_{};

  TimePoint lastLook_{};
  TimePoint watchingSince_{};  // the first picture
  bool watching_ = false;
  TimePoint movingSince_{};
  bool moving_ = false;
  TimePoint lastReport_{};
  bool reported_ = false;
  int changedBlocks_ = 0;
  int looks_ = 0;
};

// Whether a movie's picture is to be watched for motion, and how: set on the main thread, read
// by the movie's worker for every picture (one atomic load unless the settings changed).
class PictureMotionRequest {
 public:
  void set(std::optional<PictureMotionSettings> settings);
  // The worker: true while watching; gives `detector` the settings when they changed since
  // `seen` (its generation, kept by the caller).
  bool read(std::uint64_t& seen, PictureMotion& detector) const;

 private:
  mutable std::mutex mutex_;
  std::optional<PictureMotionSettings> settings_;  // under mutex_
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<bool> on_{false};
};

}  // namespace gw
