// Fuzzes the stream-socket client's reading of the camera's answers: arbitrary bytes, fed in as
// a sequence of reads through one handshake, must never crash or read out of bounds, and the
// walk must keep its invariants (flags only ever set, the request bound held, requests that
// stay on their own lines).
#include "rtsp/client/RtspHandshake.h"
#include "rtsp/client/RtspResponse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
void checkRequest(const std::string& request) {
  if (request.empty()) return;
  if (request.size() < 4 || request.compare(request.size() - 4, 4, "\r\n\r\n") != 0) std::abort();
  // Only our own line ends: no bare CR or LF smuggled in from the camera's text.
  for (std::size_t i = 0; i < request.size(); ++i) {
    if (request[i] == '\r' && (i + 1 >= request.size() || request[i + 1] != '\n')) std::abort();
    if (request[i] == '\n' && (i == 0 || request[i - 1] != '\r')) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gw::rtsp::RtspHandshake handshake("rtsp://127.0.0.1/live_mpeg4.sdp", 6970);
  gw::rtsp::RtspResponseReader reader;
  checkRequest(handshake.start().request);
  // A 0xFF byte splits the input into reads, as the socket would deliver them.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != 0xFF) continue;
    reader.append(std::string_view(reinterpret_cast<const char*>(data) + start, i - start));
    start = i + 1;
    for (;;) {
      gw::rtsp::RtspResponse answer;
      const auto result = reader.next(answer);
      if (result != gw::rtsp::RtspResponseReader::Result::Response) break;
      if (answer.body.size() > gw::rtsp::RtspResponseReader::kMaxBody) std::abort();
      const gw::rtsp::HandshakeState before = handshake.state();
      const auto step = handshake.answer(answer);
      const gw::rtsp::HandshakeState& s = handshake.state();
      if ((before.isConnect && !s.isConnect) || (before.isSetVideoTrack && !s.isSetVideoTrack) ||
          (before.isSetAudioTrack && !s.isSetAudioTrack) || (before.isPlay && !s.isPlay))
        std::abort();
      checkRequest(step.request);
      if (handshake.requestsSent() > gw::rtsp::RtspHandshake::kMaxRequests) std::abort();
    }
    if (reader.pending().size() > gw::rtsp::RtspResponseReader::kMaxHead + gw::rtsp::RtspResponseReader::kMaxBody +
                                      size + 70000)
      std::abort();
  }
  return 0;
}
