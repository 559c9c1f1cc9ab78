#pragma once
// A listening TCP socket on 127.0.0.1 at a port the kernel picks, for the scripted peers of
// tests and benchmarks. Plain POSIX; the caller closes `fd`.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace gw::test {

struct LoopbackListener {
  int fd = -1;
  int port = 0;
};

inline LoopbackListener listenOnLoopback(int backlog = 4) {
  LoopbackListener l;
  l.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(l.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(l.fd, backlog);
  ::getsockname(l.fd, reinterpret_cast<sockaddr*>(&a), &len);
  l.port = ntohs(a.sin_port);
  return l;
}

}  // namespace gw::test
