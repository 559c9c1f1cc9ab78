// Fuzzes the reading of WS-Discovery replies: any datagram must parse within its bounds or be
// refused, and whatever is read must fit the caps the search relies on.
#include "onvif/DeviceDirectory.h"
#include "onvif/WsDiscoveryMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto matches = gw::onvif::parseProbeMatches(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!matches) return 0;
  if (matches->size() > gw::onvif::kMaxMatchesPerReply) std::abort();
  gw::onvif::DeviceDirectory directory;
  for (const auto& m : *matches) {
    if (m.endpoint.isEmpty() || m.scopes.size() > gw::onvif::kMaxScopes || m.xaddrs.size() > gw::onvif::kMaxXAddrs)
      std::abort();
    directory.add(QStringLiteral("192.0.2.11"), m);
    (void)m.scopeValue(QStringLiteral("name"));
  }
  if (directory.devices().size() > 1) std::abort();  // one source address: one device
  return 0;
}
