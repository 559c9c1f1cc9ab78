/*
 * Records a session's failure under the queue's mutex and wakes its waiters.
 */
#include "media/source/live/LiveExchange.h"

namespace gw::live {

void LiveExchange::fail(OpenError why) {
  std::lock_guard lock(mutex);
  if (!failed) error = std::move(why);
  failed = true;
  wake.notify_all();
}

}  // namespace gw::live
