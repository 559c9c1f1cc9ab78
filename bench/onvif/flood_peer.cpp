// A hostile ONVIF device for the flood benchmark: on each WS-Discovery Probe it answers with a
// flood of ProbeMatches datagrams, each naming another endpoint, as fast as the socket takes
// them. Bounded: FLOOD datagrams per Probe, six Probes at most (two searches), 60 s at most. Like the
// simulator it listens only inside a tests/ndcp/netns-run namespace and answers only senders
// in 192.0.2.0/24. Prints "ready" once it listens.
#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool inTestNetwork(in_addr a) { return (ntohl(a.s_addr) & 0xFFFFFF00u) == 0xC0000200u; }

// Compares the inode of this process's network namespace with those of the named ones in
// /run/netns. If either cannot be read the answer is no, so the program refuses to run.
bool inTestNamespace() {
  struct stat own {};
  if (stat("/proc/self/ns/net", &own) != 0) return false;
  DIR* dir = opendir("/run/netns");
  if (!dir) return false;
  bool found = false;
  while (const dirent* e = readdir(dir)) {
    struct stat named {};
    const std::string path = std::string("/run/netns/") + e->d_name;
    // A named namespace is a mount of the namespace itself, so stat on the name yields the same
    // inode as /proc/self/ns/net does for a process inside it. The prefix test also passes over
    // "." and "..".
    if (std::strncmp(e->d_name, "gw", 2) == 0 && stat(path.c_str(), &named) == 0 && named.st_ino == own.st_ino)
      found = true;
  }
  closedir(dir);
  return found;
}

// `n` becomes the last group of the UUID, padded to 12 digits: 20000 gives 000000020000. Different
// numbers therefore name different endpoints, though all of them share one service address.
std::string reply(int n) {
  char endpoint[64];
  std::snprintf(endpoint, sizeof endpoint, "urn:uuid:f100d000-0000-4000-8000-%012d", n);
  return std::string(
             "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
             "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
             "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><e:Header><a:RelatesTo>urn:uuid:x"
             "</a:RelatesTo></e:Header><e:Body><d:ProbeMatches><d:ProbeMatch><a:EndpointReference><a:Address>") +
         endpoint +
         "</a:Address></a:EndpointReference><d:Types>dn:NetworkVideoTransmitter</d:Types><d:Scopes>"
         "onvif://www.onvif.org/name/Flood onvif://www.onvif.org/hardware/F1 onvif://www.onvif.org/type/video_encoder"
         "</d:Scopes><d:XAddrs>http://192.0.2.11/onvif/device_service</d:XAddrs><d:MetadataVersion>1"
         "</d:MetadataVersion></d:ProbeMatch></d:ProbeMatches></e:Body></e:Envelope>";
}

}  // namespace

int main(int argc, char** argv) {
  const int flood = argc > 1 ? std::atoi(argv[1]) : 20000;
  // Comes before any socket is opened, so a refused run touches no network.
  if (!inTestNamespace()) {
    std::fprintf(stderr, "flood_peer: runs only inside a tests/ndcp/netns-run namespace\n");
    return 77;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  // The address stays zero, which is INADDR_ANY: a socket bound to one unicast address would not
  // be handed the multicast Probes.
  local.sin_family = AF_INET;
  local.sin_port = htons(3702);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return 1;
  ifaddrs* list = nullptr;
  getifaddrs(&list);
  for (const ifaddrs* e = list; e; e = e->ifa_next) {
    // getifaddrs may list an interface without an address, so the pointer is tested before its
    // family is read.
    if (!e->ifa_addr || e->ifa_addr->sa_family != AF_INET) continue;
    const in_addr a = reinterpret_cast<const sockaddr_in*>(e->ifa_addr)->sin_addr;
    if (!inTestNetwork(a)) continue;
    ip_mreq group{};
    inet_pton(AF_INET, "239.255.255.250", &group.imr_multiaddr);
    // Names the interface to join on, rather than leaving the choice to the routing table.
    group.imr_interface = a;
    setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group);
  }
  freeifaddrs(list);
  std::printf("ready\n");
  // Output to a pipe is held back in a buffer, so without the flush whoever waits for "ready"
  // would not see it yet. It follows the bind and the joins, so later Probes find the socket
  // listening.
  std::fflush(stdout);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int probes = 0;
  long sent = 0;
  char buffer[65536];
  while (probes < 6 && std::chrono::steady_clock::now() < until) {
    pollfd entry{fd, POLLIN, 0};
    // The short timeout brings the loop back to its deadline even when nothing arrives.
    if (poll(&entry, 1, 100) <= 0) continue;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    if (recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) <= 0) continue;
    if (!inTestNetwork(from.sin_addr)) continue;
    ++probes;
    for (int i = 0; i < flood; ++i) {
      // `probes` is already counted up, so each Probe gets its own range: with 20000 per flood the
      // first uses 20000 to 39999 and the second 40000 to 59999. No endpoint repeats within a run.
      const std::string r = reply(probes * flood + i);
      if (sendto(fd, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), length) > 0) ++sent;
    }
  }
  std::fprintf(stderr, "flood_peer: %d probes answered, %ld datagrams sent\n", probes, sent);
  close(fd);
  return 0;
}
