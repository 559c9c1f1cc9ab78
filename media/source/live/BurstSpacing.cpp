/*
 * Spaces pictures by their timestamps: due() computes from what the last wentOut() recorded and
 * changes nothing itself.
 */
#include "media/source/live/BurstSpacing.h"

#include <algorithm>

namespace gw::live {
namespace {

constexpr std::chrono::microseconds kLongestSpacing{20000};

}  // namespace

BurstSpacing::Clock::time_point BurstSpacing::due(std::int64_t pts) const {
  // The first picture, or a timestamp repeated or going back, gets no added wait.
  if (!lastPts_ || pts <= *lastPts_) return lastOut_;
  // At most 20 ms, whatever the camera's clock does.
  const std::chrono::microseconds half{std::min<std::int64_t>((pts - *lastPts_) / 2, kLongestSpacing.count())};
  return lastOut_ + half;
}

void BurstSpacing::wentOut(std::int64_t pts, Clock::time_point when) {
  lastPts_ = pts;
  lastOut_ = when;
}

}  // namespace gw::live
