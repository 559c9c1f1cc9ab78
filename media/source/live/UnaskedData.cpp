/*
 * Measures two growing counters against the first call and against the current window, and latches
 * the verdict.
 */
#include "media/source/live/UnaskedData.h"

namespace gw::live {

bool UnaskedData::note(std::uint64_t read, std::uint64_t taken, Clock::time_point now) {
  if (cut_) return true;
  if (!started_) {
    readAtFirst_ = read;
    takenAtFirst_ = taken;
  } else if (taken == takenAtFirst_ && read >= readAtFirst_ + kFloorBeforeFirstPacket) {
    return cut_ = true;
  }
  // A counter that fell also restarts the window, keeping the unsigned subtractions below from
  // wrapping.
  if (!started_ || now - windowStart_ >= kWindow || read < readAtStart_ || taken < takenAtStart_) {
    started_ = true;
    windowStart_ = now;
    readAtStart_ = read;
    takenAtStart_ = taken;
    return false;
  }
  const std::uint64_t all = read - readAtStart_;
  const std::uint64_t streams = taken - takenAtStart_;
  const std::uint64_t unasked = all > streams ? all - streams : 0;
  // 300 KiB unasked of 500 cuts; of 700 it does not.
  cut_ = unasked >= kFloorBytes && unasked > all / 2;
  return cut_;
}

}  // namespace gw::live
