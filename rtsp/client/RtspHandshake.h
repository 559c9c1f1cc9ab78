#pragma once
// The stream-socket client's protocol logic, free of any socket or Qt type so that it can be
// fuzzed on its own: the request texts, the handshake flags, and the walk over the camera's
// answers that moves the flags and picks the next request.
//
// The walk: DESCRIBE; a SETUP of every track the SDP names (at its a=control address), each
// once; PLAY. Any answer other than 2xx ends it with a message, except a first 401, which is
// answered once with the log-in when the owner gave one, and a first 461 to SETUP, after which
// the tracks ask for RTP interleaved on the RTSP connection. However the camera answers, at
// most kMaxRequests requests are ever made.
#include "rtsp/client/RtspResponse.h"
#include "rtsp/client/SdpTracks.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  bool isSetAudioTrack = false;  // the SETUP of track 1 (of the last track) has been answered
  bool isSetVideoTrack = false;  // the SETUP of track 0 has been answered
  bool isPlay = false;           // the PLAY answer has been seen
  std::string sessionID;         // the identifier of the SETUP answer's Session header
};

// Answers a camera's log-in challenge; implemented over the user name and password.
class RtspAuthorizer {
 public:
  virtual ~RtspAuthorizer() = default;
  // Takes the WWW-Authenticate values of a 401; false when none of them can be answered.
  virtual bool accept(const std::vector<std::string>& challenges) = 0;
  // The Authorization header value for one request once a challenge was accepted.
  virtual std::string authorization(std::string_view method, std::string_view uri) = 0;
};

class RtspHandshake {
 public:
  static constexpr int kMaxRequests = 24;

  enum class Outcome { Waiting, Playing, Failed };
  struct Step {
    std::string request;        // bytes to send now; empty: nothing
    bool openLoopback = false;  // the request is PLAY: the loopback pair is opened first
    Outcome outcome = Outcome::Waiting;
    std::string message;        // why it failed
  };

  // `url` is the presentation address (no user information); `authorizer` may be null.
  RtspHandshake(std::string url, int clientPort, RtspAuthorizer* authorizer = nullptr);

  Step start();  // DESCRIBE
  // One answer read from the connection.
  Step answer(const RtspResponse& response);
  // The request text of a command code for the state reached, counted against the bound;
  // nothing for a code outside 1..7, past the bound, or for a track the presentation lacks.
  std::optional<std::string> request(int code);

  const HandshakeState& state() const { return state_; }
  HandshakeState& state() { return state_; }
  const SdpPresentation& presentation() const { return presentation_; }
  int requestsSent() const { return requestsSent_; }
  Outcome outcome() const { return outcome_; }
  // The address PLAY, PAUSE and TEARDOWN name.
  std::string aggregateUrl() const;

 private:
  enum class Kind { None, Describe, Setup, Play, Other };
  std::optional<std::string> format(Kind kind, std::string_view method, const std::string& uri, std::size_t track);
  std::optional<std::string> setupRequest(std::size_t track);
  Step send(Kind kind, std::size_t track = 0);
  Step fail(std::string message);
  Step described(const RtspResponse& r);
  Step setUp(const RtspResponse& r);

  std::string url_;
  int clientPort_;
  RtspAuthorizer* authorizer_;
  HandshakeState state_;
  SdpPresentation presentation_;
  std::string base_;
  Outcome outcome_ = Outcome::Waiting;
  int requestsSent_ = 0;
  int cseq_ = 0;
  int ignoredAnswers_ = 0;
  bool authorized_ = false;  // a challenge was accepted: every request carries Authorization
  bool interleaved_ = false;  // the camera refused RTP over UDP: SETUP asks for it over TCP
  Kind pending_ = Kind::None;
  int pendingCSeq_ = 0;
  std::size_t pendingTrack_ = 0;
};

}  // namespace gw::rtsp
