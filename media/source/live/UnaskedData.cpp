#include "media/source/live/UnaskedData.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>

namespace gw::live {

bool UnaskedData::note(std::uint64_t read, std::uint64_t taken, Clock::time_point now) {
  if (cut_) return true;
  if (!started_ || now - windowStart_ >= kWindow || read < readAtStart_ || taken < takenAtStart_) {
    started_ = true;
    windowStart_ = now;
    readAtStart_ = read;
    takenAtStart_ = taken;
    return false;
  }
  const std::uint64_t all = read - readAtStart_;
  const std::uint64_t streams = taken - takenAtStart_;
  const std::uint64_t unasked = all > streams ? all - streams : 0;
  cut_ = unasked >= kFloorBytes && unasked > all / 2;
  return cut_;
}

std::uint64_t connectionBytesRead(int socket) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (socket < 0 || ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
      size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
    return 0;
  int waiting = 0;
  if (::ioctl(socket, FIONREAD, &waiting) != 0 || waiting < 0) waiting = 0;
  return info.tcpi_bytes_received - std::min<std::uint64_t>(std::uint64_t(waiting), info.tcpi_bytes_received);
}

}  // namespace gw::live
