/*
 * Finds a default link address and IPv4 address for the simulated host by walking the getifaddrs
 * list up to the first match, starting from a fallback value that survives when the call fails or
 * nothing matches.
 */
#include "HostAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace gw::camsim {

void HostLinkAddress(std::uint8_t (&mac)[8]) {
  std::memset(mac, 0, 8);
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return;
  for (const ifaddrs* e = list; e != nullptr; e = e->ifa_next) {
    if (e->ifa_addr == nullptr || e->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(e->ifa_addr);
    // Loopback is listed with AF_PACKET too; the hardware type keeps it out.
    if (link->sll_hatype != ARPHRD_ETHER) continue;
    // At most six bytes are copied, so the last two stay zero.
    std::memcpy(mac, link->sll_addr, std::min<std::size_t>(link->sll_halen, 6));
    break;
  }
  freeifaddrs(list);
}

std::string HostIpAddress() {
  std::string found = "127.0.0.1";
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (const ifaddrs* e = list; e != nullptr; e = e->ifa_next) {
    if (e->ifa_addr == nullptr || e->ifa_addr->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(e->ifa_addr);
    if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) found = text;
    break;
  }
  freeifaddrs(list);
  return found;
}

}  // namespace gw::camsim
