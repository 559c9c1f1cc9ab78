/*
 * Subtracts the kernel's unread count from its received count; an exact call samples the latter
 * again and retries if it moved.
 */
#include "media/source/live/ConnectionBytes.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>

namespace gw::live {
namespace {

std::optional<std::uint64_t> received(int socket) {
  tcp_info info{};
  socklen_t size = sizeof info;
  // A kernel with a shorter tcp_info lowers size, so the field must lie wholly within what was
  // written.
  if (socket < 0 || ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
      size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
    return std::nullopt;
  return info.tcpi_bytes_received;
}

}  // namespace

std::optional<std::uint64_t> connectionBytesRead(int socket, bool exact) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::optional<std::uint64_t> before = received(socket);
    int waiting = 0;
    if (!before || ::ioctl(socket, FIONREAD, &waiting) != 0 || waiting < 0) return std::nullopt;
    // Bytes arriving between the two calls can push waiting above before; the clamp then gives 0
    // instead of wrapping.
    const std::uint64_t read = *before - std::min<std::uint64_t>(std::uint64_t(waiting), *before);
    if (!exact || received(socket) == before) return read;
  }
  return std::nullopt;
}

}  // namespace gw::live
