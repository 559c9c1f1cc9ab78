// Fuzzes the stream-socket client's walk over received response text: arbitrary bytes, fed
// in as a sequence of reads through one handshake, must never crash or read out of bounds,
// and the walk must keep its invariants.
#include "rtsp/client/RtspHandshake.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gw::rtsp::HandshakeState state;
  std::string input;
  // A 0xFF byte splits the input into reads, as the socket would deliver them.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != 0xFF) continue;
    input.append(reinterpret_cast<const char*>(data) + start, i - start);
    start = i + 1;
    const gw::rtsp::HandshakeState before = state;
    const gw::rtsp::WalkResult walk = gw::rtsp::parseResponse(input, state);
    // Flags only ever get set, and the request chosen is the one the flags ask for.
    if ((before.isConnect && !state.isConnect) || (before.isSetVideoTrack && !state.isSetVideoTrack) ||
        (before.isSetAudioTrack && !state.isSetAudioTrack) || (before.isPlay && !state.isPlay))
      std::abort();
    if (walk.nextCommand != gw::rtsp::nextCommandFor(state)) std::abort();
    if (walk.sessionTaken && !input.empty()) std::abort();
    if (walk.nextCommand != gw::rtsp::kNone) {
      const auto request =
          gw::rtsp::requestText(walk.nextCommand, {"rtsp://127.0.0.1/live_mpeg4.sdp", state.sessionID, 6970});
      if (!request || request->size() < 4 || request->compare(request->size() - 4, 4, "\r\n\r\n") != 0)
        std::abort();
    }
  }
  return 0;
}
