#include "media/source/live/LiveExchange.h"

namespace gw::live {

void LiveExchange::fail(std::string why, bool credentialsRefused, bool noAnswer) {
  std::lock_guard lock(mutex);
  if (!failed) failure = std::move(why);
  failed = true;
  refused = refused || credentialsRefused;
  unanswered = unanswered || noAnswer;
  wake.notify_all();
}

}  // namespace gw::live
