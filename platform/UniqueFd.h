#pragma once
// One file descriptor (a socket, a pipe end), closed with its owner; neither copied nor moved,
// so it is closed exactly once.
#include <unistd.h>

namespace gw {

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace gw
