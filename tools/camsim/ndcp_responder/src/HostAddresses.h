// The simulated host's own addresses, used as defaults for its cameras.
#pragma once

#include <cstdint>
#include <string>

namespace gw::camsim {
// First Ethernet link address of this host (all zero when there is none).
void HostLinkAddress(std::uint8_t (&mac)[8]);
// First non-loopback IPv4 address of this host as text, or "127.0.0.1".
std::string HostIpAddress();
}  // namespace gw::camsim
