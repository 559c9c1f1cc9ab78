// Fuzzes the reading of SOAP replies from a camera's device and media services: any bytes must
// parse within their bounds or be refused, never crash, and stay within the caps.
#include "onvif/SoapMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reply = gw::onvif::parseSoapReply(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!reply) return 0;
  if (reply->profiles && reply->profiles->size() > gw::onvif::kMaxProfiles) std::abort();
  if (reply->fault) (void)reply->fault->isNotAuthorized();
  return 0;
}
