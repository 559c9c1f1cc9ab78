/*
 * Keeps a registry of transport adapters by name and lists the Ethernet addresses of the machine.
 * Adapters enter themselves through RegisterClass, and GetAdapter hands out the one named "UDP",
 * or null when there is none. The registry does not own its adapters, so each must call Unregister
 * before it is destroyed.
 */
#include "ndcp/UnderlayProtocolAdapter.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace gw::ndcp {

std::map<std::string, UnderlayProtocolAdapter*> UnderlayProtocolAdapter::m_Registry;

// Without a wait of its own an adapter counts as readable at once; UDPAdapter has a version that
// polls its socket.
int UnderlayProtocolAdapter::WaitReadable(int) { return 1; }

void UnderlayProtocolAdapter::RegisterClass(const std::string& name, UnderlayProtocolAdapter* adapter) {
  m_Registry.emplace(name, adapter);  // a taken name keeps its first adapter
}

UnderlayProtocolAdapter* UnderlayProtocolAdapter::GetAdapter() {
  const auto found = m_Registry.find("UDP");
  return found == m_Registry.end() ? nullptr : found->second;
}

void UnderlayProtocolAdapter::Unregister(UnderlayProtocolAdapter* adapter) {
  std::erase_if(m_Registry, [adapter](const auto& entry) { return entry.second == adapter; });
}

int UnderlayProtocolAdapter::GetMACAdress(MAC_ADDRESS* addresses, int& size) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  int total = 0;
  int k = 0;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_hatype != ARPHRD_ETHER) continue;
    total += static_cast<int>(sizeof(MAC_ADDRESS));
    // `size` is in bytes, not entries: an array with room for two addresses takes the first two
    // Ethernet interfaces, and later ones are passed over.
    if (total > size || addresses == nullptr) continue;
    // Link addresses longer than the 8 bytes of `address` are cut.
    const int length = std::min<int>(link->sll_halen, sizeof(addresses[k].address));
    addresses[k].length = static_cast<std::uint16_t>(length);
    // The bytes after a 6-byte address are zero, whatever the caller's array held.
    std::memset(addresses[k].address, 0, sizeof(addresses[k].address));
    std::memcpy(addresses[k].address, link->sll_addr, static_cast<std::size_t>(length));
    ++k;
  }
  freeifaddrs(list);
  return 0;
}

}  // namespace gw::ndcp
