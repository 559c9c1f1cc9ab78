#pragma once
// A camera of junk for the benchmark: on 127.0.0.1, it answers an RTSP handshake for one H.264
// stream over TCP like any camera, then sends frames of 64 KiB on interleaved channel 7, which
// no stream was set up on, at a given rate (or as fast as the connection takes them), and never
// a picture. It serves one connection after the other (the program's retries), answering what
// arrives meanwhile; a thread of its own, ended with the object.
#include <atomic>
#include <cstdint>
#include <thread>

namespace gw::bench {

class JunkCamera {
 public:
  // `bytesPerSecond` 0: as fast as the connection takes them.
  explicit JunkCamera(std::uint64_t bytesPerSecond);
  ~JunkCamera();
  JunkCamera(const JunkCamera&) = delete;
  JunkCamera& operator=(const JunkCamera&) = delete;

  std::uint16_t port() const { return port_; }
  int connections() const { return connections_; }
  std::uint64_t junkSent() const { return sent_; }

 private:
  void serve();
  void serveConnection(int fd);

  const std::uint64_t rate_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<std::uint64_t> sent_{0};
  std::thread thread_;
};

}  // namespace gw::bench
