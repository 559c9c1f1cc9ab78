/*
 * Tests whether a TCP connection to an address's host can be made before a deadline. The host name
 * is resolved to a list of addresses, tried one after another until one accepts. Each attempt
 * waits on a non-blocking socket in short slices, so that `stop` is asked between them.
 */
#include "media/source/PortProbe.h"

#include "platform/UniqueFd.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

namespace gw {
namespace {

using namespace std::chrono_literals;

// How often a connect under way looks at `stop`.
constexpr auto kStopLook = 50ms;

// Frees the resolver's list on whichever return portAnswers takes.
struct AddressList {
  addrinfo* first = nullptr;
  ~AddressList() {
    if (first) ::freeaddrinfo(first);
  }
};

// One address: connect without blocking, then wait for the answer in short looks.
bool connects(const addrinfo& a, std::chrono::steady_clock::time_point until, const std::function<bool()>& stop) {
  const UniqueFd socket(::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol));
  if (socket.fd() < 0) return false;
  if (::connect(socket.fd(), a.ai_addr, a.ai_addrlen) == 0) return true;
  // EINPROGRESS means the handshake is under way; other errors end this address at once.
  if (errno != EINPROGRESS) return false;
  for (;;) {
    if (stop && stop()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    pollfd p{socket.fd(), POLLOUT, 0};
    // With 30 ms left the wait is 30 ms, not 50, so the last slice does not overrun the deadline.
    const int ready = ::poll(&p, 1, int(std::min(left, std::chrono::milliseconds(kStopLook)).count()));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    // A socket also turns writable when its connect failed; only SO_ERROR tells the two apart.
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
}

}  // namespace

bool portAnswers(const std::string& url, std::chrono::milliseconds within, const std::function<bool()>& stop) {
  const QUrl parsed(QString::fromStdString(url));
  const QString host = parsed.host();
  if (!parsed.isValid() || host.isEmpty()) return false;
  const int port = parsed.port(parsed.scheme().compare(u"rtsps", Qt::CaseInsensitive) == 0 ? 322 : 554);
  // Fixed before the look-up and shared by all addresses: of 1000 ms, a look-up taking 300 leaves
  // 700 for the connects together.
  const auto until = std::chrono::steady_clock::now() + within;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
  AddressList found;
  if (::getaddrinfo(host.toUtf8().constData(), std::to_string(port).c_str(), &hints, &found.first) != 0) return false;
  for (const addrinfo* a = found.first; a; a = a->ai_next)
    if (connects(*a, until, stop)) return true;
  return false;
}

}  // namespace gw
