#include "rtsp/client/RtspHandshake.h"

#include <string_view>

namespace gw::rtsp {

namespace {

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || isLineEnd(c); }

std::string ports(int clientPort) { return std::to_string(clientPort) + "-" + std::to_string(clientPort + 1); }

}  // namespace

std::optional<std::string> requestText(int code, const RequestValues& v) {
  const std::string& url = v.url;
  const std::string& session = v.sessionID;
  switch (code) {
    case kDescribe:
      return "DESCRIBE " + url + " RTSP/1.0\r\nCSeq: 1\r\n\r\n";
    case kSetupTrack0:
      return "SETUP " + url + "/trackID=0 RTSP/1.0\r\nCSeq: 2\r\nTransport: RTP/AVP;unicast;client_port=" +
             ports(v.clientPort) + "\r\n\r\n";
    case kSetupTrack1:
      return "SETUP " + url + "/trackID=1 RTSP/1.0\r\nCSeq: 3\r\nSession: " + session +
             "\r\nTransport: RTP/AVP;unicast;client_port=" + ports(v.clientPort) + "\r\n\r\n";
    case kPlay:
      return "PLAY " + url + " RTSP/1.0\r\nCSeq: 4\r\nSession: " + session + "\r\n\r\n";
    case kPause:
      return "PAUSE " + url + " RTSP/1.0\r\nCSeq: 5\r\nSession: " + session + "\r\n\r\n";
    case kTeardown:
      return "TEARDOWN " + url + " RTSP/1.0\r\nCSeq: 6\r\nSession: " + session + "\r\n\r\n";
    case kOptions:
      return "OPTIONS " + url + " RTSP/1.0\r\nCSeq: 7\r\nSession: " + session + "\r\n\r\n";
    default:
      return std::nullopt;
  }
}

int nextCommandFor(const HandshakeState& s) {
  if (s.isConnect && !s.isSetVideoTrack && !s.isSetAudioTrack) return kSetupTrack0;
  if (s.isSetVideoTrack && !s.isSetAudioTrack) return kSetupTrack1;
  if (s.isSetVideoTrack && s.isSetAudioTrack && !s.isPlay) return kPlay;
  return kNone;
}

WalkResult parseResponse(std::string& input, HandshakeState& state) {
  WalkResult result;
  std::size_t pos = 0;
  bool walking = true;
  while (walking) {
    // Blank space and empty lines before a line are skipped; a line ends at a line end.
    while (pos < input.size() && isBlank(input[pos])) ++pos;
    if (pos >= input.size()) break;
    std::size_t end = pos;
    while (end < input.size() && !isLineEnd(input[end])) ++end;
    const std::string_view line(input.data() + pos, end - pos);
    pos = end;

    if (line.starts_with("RTSP/1.0 200 OK")) {
      if (!state.isConnect) {
        state.isConnect = true;
        input.clear();
        walking = false;
      } else if (!state.isSetVideoTrack) {
        // The Session line of the same answer comes next.
        state.isSetVideoTrack = true;
      } else if (!state.isSetAudioTrack) {
        state.isSetAudioTrack = true;
        input.clear();
        walking = false;
      } else if (!state.isPlay) {
        state.isPlay = true;
        walking = false;
      }
    } else if (line.starts_with("Session")) {
      const std::size_t colon = line.find(':');
      if (colon != std::string_view::npos) {
        // The blank after the colon and any parameters stay part of the identifier.
        state.sessionID = std::string(line.substr(colon + 1));
        result.sessionTaken = true;
        input.clear();
        walking = false;
      }
    }
  }
  result.nextCommand = nextCommandFor(state);
  return result;
}

}  // namespace gw::rtsp
