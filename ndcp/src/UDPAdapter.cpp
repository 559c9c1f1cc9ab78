/*
 * Carries datagrams over one IPv4 UDP socket that is bound to kNdcpPort and broadcasts to that
 * same port. The single instance enters itself in the base class registry as "UDP" when
 * constructed and leaves it when destroyed. Startup prepares the socket and sets m_Started last;
 * until then Send, Recv, WaitReadable and Shutdown return -2.
 */
#include "ndcp/UDPAdapter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ndcp/CLogger.h"

namespace gw::ndcp {

UDPAdapter* UDPAdapter::m_Instance = nullptr;

UDPAdapter* UDPAdapter::GetInstance() {
  if (m_Instance == nullptr) m_Instance = new UDPAdapter();
  return m_Instance;
}

// Clearing the pointer lets a later GetInstance build a new adapter, which needs its own Startup.
// Pointers obtained earlier are dangling after this call.
void UDPAdapter::DestroyObject() {
  delete m_Instance;
  m_Instance = nullptr;
}

UDPAdapter::UDPAdapter() { RegisterClass("UDP", this); }

UDPAdapter::~UDPAdapter() {
  if (m_Socket >= 0) ::close(m_Socket);
  Unregister(this);
}

int UDPAdapter::Startup() {
  if (m_Started) return -1;
  CLogger* log = CLogger::GetCLoggerInstance();
  log->WriteToLogFile("UDP Socket Creation called\n");
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    // A program that may be recording at this moment must not end here: the start fails
    // instead, and every later Send and Recv reports the adapter as not started.
    log->WriteToLogFile("UDP Socket Creation failed\n");
    return -7;
  }
  log->WriteToLogFile("UDP Socket Created\n");

  log->WriteToLogFile("UDP Socket binding called\n");
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(kNdcpPort);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    ::close(fd);
    return 0;
  }
  log->WriteToLogFile("UDP Socket binded\n");

  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    ::close(fd);
    return 0;
  }

  log->WriteToLogFile("UDP Socket setting called\n");
  const int on = 1;
  (void)::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);  // a refusal shows in Send
  log->WriteToLogFile("UDP Socket setting successfull\n");

  // The members are set only once the socket is bound and non-blocking, so no other method sees a
  // half-prepared one.
  m_Socket = fd;
  m_Started = true;
  return 0;
}

int UDPAdapter::Shutdown() {
  if (!m_Started) return -2;
  if (m_Socket > 0) {
    ::close(m_Socket);
    m_Socket = -1;
  }
  m_Started = false;
  return 0;
}

int UDPAdapter::Send(const void* data, int length) {
  if (!m_Started) return -2;
  if (data == nullptr || length < 0) return -7;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  to.sin_port = htons(kNdcpPort);
  const ssize_t sent = ::sendto(m_Socket, data, static_cast<std::size_t>(length), 0,
                                reinterpret_cast<const sockaddr*>(&to), sizeof to);
  return sent < 0 ? -7 : static_cast<int>(sent);
}

int UDPAdapter::Recv(void* buffer, int capacity) {
  if (!m_Started) return -2;
  if (buffer == nullptr || capacity < 0) return -7;
  // The socket does not block, so -7 also comes back when no datagram is waiting. A datagram
  // longer than `capacity` is cut and its rest is lost.
  const ssize_t got = ::recvfrom(m_Socket, buffer, static_cast<std::size_t>(capacity), 0, nullptr, nullptr);
  return got < 0 ? -7 : static_cast<int>(got);
}

// Waits up to `milliseconds`, or without limit when negative. poll also wakes for a socket error,
// so 1 means that Recv is worth calling, not that data is certain.
int UDPAdapter::WaitReadable(int milliseconds) {
  if (!m_Started) return -2;
  pollfd entry{m_Socket, POLLIN, 0};
  // An interrupted wait counts as "nothing came": the caller polls again anyway.
  return ::poll(&entry, 1, milliseconds) > 0 ? 1 : 0;
}

}  // namespace gw::ndcp
