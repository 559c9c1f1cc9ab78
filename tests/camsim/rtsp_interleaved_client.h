// A bare RTSP client for the tests: DESCRIBE, SETUP of both tracks interleaved on the TCP
// connection, PLAY, then the interleaved RTP and RTCP packets as they come. Loopback only,
// every wait bounded.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gw::test {

struct RtspResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct InterleavedPacket {
  int channel = -1;
  std::vector<std::uint8_t> data;
};

class RtspInterleavedClient {
 public:
  explicit RtspInterleavedClient(int port);
  ~RtspInterleavedClient();
  bool connected() const { return fd_ >= 0; }

  std::optional<RtspResponse> request(const std::string& method, const std::string& url,
                                      const std::vector<std::string>& headers = {});
  // DESCRIBE url, SETUP each track (track k on channels 2k, 2k+1), PLAY. False on any failure.
  bool play(const std::string& url, std::string* why);
  // The next interleaved packet, skipping anything else; nullopt on timeout or close.
  std::optional<InterleavedPacket> next(std::chrono::milliseconds timeout);

 private:
  bool fill(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  int cseq_ = 0;
  std::string session_;
  std::string buffer_;
};

}  // namespace gw::test
