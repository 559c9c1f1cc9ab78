#pragma once
// The stream-socket client's protocol logic, free of any socket or Qt type so that it can be
// fuzzed on its own: the request texts, the handshake flags, and the walk over received
// response text that moves the flags and picks the next request.
#include <optional>
#include <string>

namespace gw::rtsp {

// Command codes of sendRtspCommand.
enum Command : int {
  kNone = 0,
  kDescribe = 1,
  kSetupTrack0 = 2,
  kSetupTrack1 = 3,
  kPlay = 4,
  kPause = 5,
  kTeardown = 6,
  kOptions = 7,
};

struct HandshakeState {
  bool isConnect = false;        // the DESCRIBE answer has been accepted
  bool isSetAudioTrack = false;  // the SETUP of track 1 has been answered
  bool isSetVideoTrack = false;  // the SETUP of track 0 has been answered
  bool isPlay = false;           // the PLAY answer has been seen
  std::string sessionID;         // everything after the first colon of the last Session line
};

struct RequestValues {
  std::string url;
  std::string sessionID;
  int clientPort = 0;
};

// The request text of a command code, CRLF line ends and an empty line at the end; nothing for
// a code outside 1..7. The CSeq value is fixed per request kind.
std::optional<std::string> requestText(int code, const RequestValues& values);

struct WalkResult {
  int nextCommand = kNone;    // what to send now (kNone: nothing)
  bool sessionTaken = false;  // a Session line set state.sessionID
};

// Consumes `input` (received response text not yet consumed) line by line, updating `state`;
// the text that stays in `input` is what a later read is walked over again with.
WalkResult parseResponse(std::string& input, HandshakeState& state);

// The request that the flags ask for next.
int nextCommandFor(const HandshakeState& state);

}  // namespace gw::rtsp
