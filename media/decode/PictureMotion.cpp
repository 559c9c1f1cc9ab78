#include "media/decode/PictureMotion.h"

#include <algorithm>
#include <cstdlib>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace gw {
namespace {

constexpr int kColumns = PictureMotionSettings::kColumns;
constexpr int kRows = PictureMotionSettings::kRows;
// Pixels of a block (of 25) that must change for the block to count: a moving edge crosses
// a block in a band, sensor noise leaves a stray pixel.
constexpr int kPixelsPerBlock = 6;
// A block that changed in this share of the last looks is restless (a counter, a flickering
// light, a tree in the wind) and counts again only below the lower share. An object that
// crosses changes a block for two or three looks; the detector has reported it by then.
constexpr int kRestless = 65535 * 30 / 100;
constexpr int kCalm = 65535 * 15 / 100;
// The share is an average over about 2^k looks: quick while learning, slow after.
constexpr int kLearningShift = 3;
constexpr int kWatchingShift = 5;

}  // namespace

PictureMotion::PictureMotion(const PictureMotionSettings& settings) { setSettings(settings); }

void PictureMotion::setSettings(const PictureMotionSettings& settings) {
  settings_ = settings;
  switch (settings.sensitivity) {
    case PictureMotionSettings::Sensitivity::Low:
      threshold_ = 24;
      minBlocks_ = 12;
      break;
    case PictureMotionSettings::Sensitivity::Medium:
      threshold_ = 16;
      minBlocks_ = 6;
      break;
    case PictureMotionSettings::Sensitivity::High:
      threshold_ = 11;
      minBlocks_ = 3;
      break;
  }
}

bool PictureMotion::masked(int block) const {
  return settings_.mask[std::size_t(block / kColumns)] & (0x80000000u >> (block % kColumns));
}

int PictureMotion::restlessBlocks() const { return int(std::count(restless_.begin(), restless_.end(), true)); }

bool PictureMotion::look(const AVFrame& frame, TimePoint at) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
  if (!d || (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)) ||
      d->nb_components < 1 || d->comp[0].depth != 8 || d->comp[0].shift != 0 || d->comp[0].step < 1 ||
      !frame.data[d->comp[0].plane]) {
    supported_ = false;
    return false;
  }
  supported_ = true;
  return look(frame.data[d->comp[0].plane] + d->comp[0].offset, frame.width, frame.height,
              frame.linesize[d->comp[0].plane], at, d->comp[0].step);
}

bool PictureMotion::look(const std::uint8_t* luma, int width, int height, int stride, TimePoint at, int step) {
  if (!luma || width < 2 || height < 2 || step < 1 || std::abs(stride) < width * step) return false;
  if (!watching_) {
    watching_ = true;
    watchingSince_ = at;
  }
  if (havePrevious_ && at - lastLook_ < kInterval && at >= lastLook_) return false;
  // A picture that froze and came back, or a clock that went back, is compared afresh: the
  // picture before the gap says nothing about motion now.
  const bool afresh = !havePrevious_ || at < lastLook_ || at - lastLook_ > kGap;
  lastLook_ = at;
  ++looks_;
  previous_.swap(grey_);
  sample(luma, width, height, stride, step);
  if (afresh) {
    havePrevious_ = true;
    moving_ = false;
    changedBlocks_ = 0;
    return false;
  }
  return compare(at);
}

// Each grey pixel is the mean of four samples spread over its cell of the picture: noise
// averaged, at the cost of four reads, whatever the picture's size.
void PictureMotion::sample(const std::uint8_t* luma, int width, int height, int stride, int step) {
  if (columnsFor_ != width || columnsStep_ != step) {
    columnA_.resize(kWidth);
    columnB_.resize(kWidth);
    for (int x = 0; x < kWidth; ++x) {
      const int x0 = x * width / kWidth;
      const int cell = std::max(1, (x + 1) * width / kWidth - x0);
      columnA_[std::size_t(x)] = std::min(width - 1, x0 + cell / 4) * step;
      columnB_[std::size_t(x)] = std::min(width - 1, x0 + (3 * cell) / 4) * step;
    }
    columnsFor_ = width;
    columnsStep_ = step;
  }
  std::uint8_t* out = grey_.data();
  for (int y = 0; y < kHeight; ++y) {
    const int y0 = y * height / kHeight;
    const int cell = std::max(1, (y + 1) * height / kHeight - y0);
    const std::uint8_t* a = luma + std::ptrdiff_t(std::min(height - 1, y0 + cell / 4)) * stride;
    const std::uint8_t* b = luma + std::ptrdiff_t(std::min(height - 1, y0 + (3 * cell) / 4)) * stride;
    for (int x = 0; x < kWidth; ++x) {
      const int ca = columnA_[std::size_t(x)];
      const int cb = columnB_[std::size_t(x)];
      *out++ = std::uint8_t((a[ca] + a[cb] + b[ca] + b[cb] + 2) >> 2);
    }
  }
}

// The blocks of the largest thing that changed: changed blocks that touch (sides or corners),
// counted only when they reach over two rows and two columns. Something that moves has an
// extent; a row of counter cells or one digit of a clock that changed has not.
int PictureMotion::largestThing(std::array<bool, kBlocks>& changed) {
  int largest = 0;
  std::array<std::int16_t, kBlocks> stack{};
  for (int start = 0; start < kBlocks; ++start) {
    if (!changed[std::size_t(start)]) continue;
    changed[std::size_t(start)] = false;
    int top = 0, size = 0;
    int minRow = kRows, maxRow = -1, minColumn = kColumns, maxColumn = -1;
    stack[std::size_t(top++)] = std::int16_t(start);
    while (top > 0) {
      const int b = stack[std::size_t(--top)];
      const int row = b / kColumns, column = b % kColumns;
      ++size;
      minRow = std::min(minRow, row);
      maxRow = std::max(maxRow, row);
      minColumn = std::min(minColumn, column);
      maxColumn = std::max(maxColumn, column);
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int r = row + dr, c = column + dc;
          if (r < 0 || r >= kRows || c < 0 || c >= kColumns) continue;
          const int n = r * kColumns + c;
          if (!changed[std::size_t(n)]) continue;
          changed[std::size_t(n)] = false;
          stack[std::size_t(top++)] = std::int16_t(n);
        }
    }
    if (maxRow > minRow && maxColumn > minColumn) largest = std::max(largest, size);
  }
  return largest;
}

bool PictureMotion::compare(TimePoint at) {
  // The change of the whole picture's brightness (light, the camera's exposure) is not motion.
  long sum = 0;
  int counted = 0;
  for (int y = 0; y < kHeight; ++y) {
    const int rowBlock = (y / kBlock) * kColumns;
    for (int x = 0; x < kWidth; ++x) {
      if (masked(rowBlock + x / kBlock)) continue;
      const int i = y * kWidth + x;
      sum += int(grey_[std::size_t(i)]) - int(previous_[std::size_t(i)]);
      ++counted;
    }
  }
  const int offset = counted ? int(sum / counted) : 0;

  std::array<std::uint8_t, kBlocks> changedPixels{};
  for (int y = 0; y < kHeight; ++y) {
    const int rowBlock = (y / kBlock) * kColumns;
    const std::uint8_t* now = grey_.data() + y * kWidth;
    const std::uint8_t* before = previous_.data() + y * kWidth;
    for (int x = 0; x < kWidth; ++x) {
      const int d = int(now[x]) - int(before[x]) - offset;
      if (d > threshold_ || d < -threshold_) ++changedPixels[std::size_t(rowBlock + x / kBlock)];
    }
  }

  const bool learning = at - watchingSince_ < kWarmUp;
  const int shift = learning ? kLearningShift : kWatchingShift;
  std::array<bool, kBlocks> counts{};
  for (int b = 0; b < kBlocks; ++b) {
    if (masked(b)) continue;
    const bool blockChanged = changedPixels[std::size_t(b)] >= kPixelsPerBlock;
    int a = activity_[std::size_t(b)];
    a += ((blockChanged ? 65535 : 0) - a) >> shift;
    activity_[std::size_t(b)] = std::uint16_t(std::clamp(a, 0, 65535));
    bool& restless = restless_[std::size_t(b)];
    if (a > kRestless) restless = true;
    else if (a < kCalm) restless = false;
    counts[std::size_t(b)] = blockChanged && !restless;
  }
  const int changed = largestThing(counts);
  changedBlocks_ = changed;

  if (changed < minBlocks_) {
    moving_ = false;
    return false;
  }
  if (!moving_) {
    moving_ = true;
    movingSince_ = at;
  }
  if (learning || at - movingSince_ < kHoldTime) return false;
  if (reported_ && at - lastReport_ < kReportGap) return false;
  reported_ = true;
  lastReport_ = at;
  return true;
}

void PictureMotionRequest::set(std::optional<PictureMotionSettings> settings) {
  std::lock_guard lock(mutex_);
  on_ = settings.has_value();
  settings_ = std::move(settings);
  ++generation_;
}

bool PictureMotionRequest::read(std::uint64_t& seen, PictureMotion& detector) const {
  if (!on_.load(std::memory_order_acquire)) return false;
  if (generation_.load(std::memory_order_acquire) == seen) return true;
  std::lock_guard lock(mutex_);
  seen = generation_;
  if (!settings_) return false;
  if (!(*settings_ == detector.settings())) detector.setSettings(*settings_);
  return true;
}

}  // namespace gw
