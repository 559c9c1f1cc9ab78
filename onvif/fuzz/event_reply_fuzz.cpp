// Fuzzes the reading of a camera's event service replies (capabilities, subscription, pulls):
// any bytes must parse within their bounds or be refused, never crash, and stay within the caps.
#include "onvif/EventMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reply = gw::onvif::parseEventReply(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!reply) return 0;
  if (reply->notifications > gw::onvif::kMaxNotifications) std::abort();
  if (reply->motion && reply->notifications == 0) std::abort();
  if (reply->currentTime && reply->terminationTime) (void)reply->currentTime->msecsTo(*reply->terminationTime);
  return 0;
}
