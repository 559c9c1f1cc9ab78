/*
 * Turns a camera's answers into the next request to send. start() produces DESCRIBE, then each
 * response passed to answer() is matched with the pending request by CSeq and yields a Step: a new
 * request, the end of the walk, or nothing. send() and request() both build their text through
 * format(), which numbers and counts it, and both record what is now awaited. described() fills
 * the tracks and the base address that the later SETUP and PLAY requests are built from, so a
 * DESCRIBE answer has to come first.
 */
#include "rtsp/client/RtspHandshake.h"

#include <algorithm>

namespace gw::rtsp {

namespace {

// Counted over the whole walk rather than per request: the 33rd answer with a foreign CSeq ends
// it.
constexpr int kMaxIgnoredAnswers = 32;
constexpr std::size_t kMaxSessionId = 256;

// The identifier of a Session header: what comes before its parameters (";timeout=60").
std::optional<std::string> sessionIdOf(std::string_view value) {
  // Without a ';' find gives npos and the whole value is kept; "ab12;timeout=60" gives "ab12".
  const std::string_view id = trimmed(value.substr(0, value.find(';')));
  if (id.empty() || id.size() > kMaxSessionId) return std::nullopt;
  // The identifier is copied into the Session line of later requests, where a space, control
  // character or line break would split or end that line.
  for (char c : id)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return std::nullopt;
  return std::string(id);
}

// With an empty control, resolveControl returns the address itself if its length and characters
// fit a request line. It does not ask for a scheme, hence the separate "://" test.
bool usableBase(std::string_view url) { return url.find("://") != std::string_view::npos && resolveControl(url, ""); }

}  // namespace

RtspHandshake::RtspHandshake(std::string url, int clientPort, RtspAuthorizer* authorizer)
    : url_(std::move(url)), clientPort_(clientPort), authorizer_(authorizer), base_(url_) {}

// An empty session control gives the DESCRIBE address, but "*" gives base_, which may come from
// Content-Base. A control that cannot be resolved falls back to url_.
std::string RtspHandshake::aggregateUrl() const {
  const std::string& control = presentation_.control;
  if (control.empty()) return url_;
  return resolveControl(base_, control).value_or(url_);
}

std::optional<std::string> RtspHandshake::format(Kind kind, std::string_view method, const std::string& uri,
                                                 std::size_t track) {
  // The bound is tested before cseq_ moves, so a refused request uses no number. The longest walk
  // fits: DESCRIBE, 16 SETUPs and PLAY make 18, and one repeat each for 401 and 461 make 20 of 24.
  if (requestsSent_ >= kMaxRequests) return std::nullopt;
  std::string text = std::string(method) + " " + uri + " RTSP/1.0\r\nCSeq: " + std::to_string(++cseq_) + "\r\n";
  if (kind != Kind::Describe && !state_.sessionID.empty()) text += "Session: " + state_.sessionID + "\r\n";
  // Asked for anew per request, since the value may depend on the method and address, as a Digest
  // response does.
  if (authorized_ && authorizer_ != nullptr) text += "Authorization: " + authorizer_->authorization(method, uri) + "\r\n";
  if (kind == Kind::Setup) {
    if (interleaved_) {
      // RTP takes the even channel and RTCP the next one: track 0 gets 0-1, track 1 gets 2-3.
      const int channel = 2 * int(track);
      text += "Transport: RTP/AVP/TCP;unicast;interleaved=" + std::to_string(channel) + "-" +
              std::to_string(channel + 1) + "\r\n";
    } else {
      // A port pair of its own per track, so that the tracks' packets can be told apart.
      const int first = clientPort_ + 2 * int(track);
      text += "Transport: RTP/AVP;unicast;client_port=" + std::to_string(first) + "-" + std::to_string(first + 1) +
              "\r\n";
    }
  }
  ++requestsSent_;
  return text + "\r\n";
}

// Gives nothing for a track past the end of a known presentation; the guessed addresses serve only
// while no tracks are known.
std::optional<std::string> RtspHandshake::setupRequest(std::size_t track) {
  if (track < presentation_.tracks.size()) return format(Kind::Setup, "SETUP", presentation_.tracks[track].url, track);
  // Before any SDP is known, tracks go by the names of the simplest cameras.
  if (presentation_.tracks.empty() && track < 2)
    return format(Kind::Setup, "SETUP", url_ + "/trackID=" + std::to_string(track), track);
  return std::nullopt;
}

// A command sent here takes over as the awaited request. An answer still due to an earlier one
// then carries the wrong CSeq and is counted as ignored.
std::optional<std::string> RtspHandshake::request(int code) {
  std::optional<std::string> text;
  Kind kind = Kind::Other;
  std::size_t track = 0;
  switch (code) {
    case kDescribe: kind = Kind::Describe; text = format(kind, "DESCRIBE", url_, 0); break;
    case kSetupTrack0:
    case kSetupTrack1:
      kind = Kind::Setup;
      // The two codes are consecutive, so code 3 gives track 1.
      track = std::size_t(code - kSetupTrack0);
      text = setupRequest(track);
      break;
    case kPlay: kind = Kind::Play; text = format(kind, "PLAY", aggregateUrl(), 0); break;
    case kPause: text = format(kind, "PAUSE", aggregateUrl(), 0); break;
    case kTeardown: text = format(kind, "TEARDOWN", aggregateUrl(), 0); break;
    case kOptions: text = format(kind, "OPTIONS", url_, 0); break;
    default: return std::nullopt;
  }
  // When no text was made, the request already awaited stays in place and its answer can still be
  // matched.
  if (text) {
    pending_ = kind;
    pendingCSeq_ = cseq_;
    pendingTrack_ = track;
  }
  return text;
}

// Clearing pending_ and leaving Waiting makes answer() pass over whatever arrives afterwards,
// until start() is called.
RtspHandshake::Step RtspHandshake::fail(std::string message) {
  outcome_ = Outcome::Failed;
  pending_ = Kind::None;
  return {{}, false, Outcome::Failed, std::move(message)};
}

RtspHandshake::Step RtspHandshake::send(Kind kind, std::size_t track) {
  std::optional<std::string> text;
  if (kind == Kind::Describe) text = format(kind, "DESCRIBE", url_, 0);
  else if (kind == Kind::Setup) text = setupRequest(track);
  else if (kind == Kind::Play) text = format(kind, "PLAY", aggregateUrl(), 0);
  // format() gives nothing once the request bound is reached, so a walk that runs out of requests
  // ends here instead of waiting for an answer that cannot come.
  if (!text) return fail("stopped after " + std::to_string(requestsSent_) + " requests without reaching PLAY");
  pending_ = kind;
  pendingCSeq_ = cseq_;
  pendingTrack_ = track;
  return {std::move(*text), kind == Kind::Play, Outcome::Waiting, {}};
}

// requestsSent_ and cseq_ run on across a restart: the request bound covers the object's lifetime,
// and a late answer from the earlier walk cannot match a new CSeq.
RtspHandshake::Step RtspHandshake::start() {
  state_ = {};
  presentation_ = {};
  base_ = url_;
  outcome_ = Outcome::Waiting;
  authorized_ = false;
  interleaved_ = false;
  ignoredAnswers_ = 0;
  return send(Kind::Describe);
}

RtspHandshake::Step RtspHandshake::answer(const RtspResponse& r) {
  if (outcome_ != Outcome::Waiting || pending_ == Kind::None) return {};  // nothing asked: passed over
  // An answer without a CSeq is taken as the reply to the pending request. The comparison is of
  // text, so "07" does not match 7.
  if (const std::string* cseq = r.header("CSeq"); cseq != nullptr && trimmed(*cseq) != std::to_string(pendingCSeq_)) {
    if (++ignoredAnswers_ > kMaxIgnoredAnswers) return fail("the camera's answers do not match the requests");
    return {};
  }
  // Cleared before acting, so that one request accepts one answer. pendingTrack_ is kept because
  // the repeats below need it.
  const Kind kind = pending_;
  pending_ = Kind::None;
  // Answers to PAUSE, TEARDOWN and OPTIONS end here whatever their status, so an error to one of
  // them does not fail the walk.
  if (kind == Kind::Other) return {};

  const char* method = kind == Kind::Describe ? "DESCRIBE" : kind == Kind::Setup ? "SETUP" : "PLAY";
  const std::string status = std::to_string(r.status) + (r.reason.empty() ? "" : " " + r.reason);
  // authorized_ holds for the whole walk: after a log-in accepted at DESCRIBE, a 401 to a later
  // SETUP or PLAY counts as a refusal.
  if (r.status == 401) {
    if (authorized_) return fail("the camera refused the user name and password (" + status + " to " + method + ")");
    if (authorizer_ == nullptr)
      return fail("the camera asks for a user name and password (" + status + " to " + method + "), and none was given");
    if (!authorizer_->accept(r.headers_named("WWW-Authenticate")))
      return fail("the camera asks for a log-in of a kind this client cannot answer (" + status + " to " + method + ")");
    authorized_ = true;
    return send(kind, pendingTrack_);  // the same request once more, now with the log-in
  }
  // The flag stays set, so later tracks ask for TCP straight away, and a second 461 falls through
  // to the status test below as a failure.
  if (r.status == 461 && kind == Kind::Setup && !interleaved_) {
    interleaved_ = true;  // a camera that sends RTP over TCP only
    return send(kind, pendingTrack_);
  }
  if (r.status < 200 || r.status > 299) return fail("the camera answered " + std::string(method) + " with " + status);
  switch (kind) {
    case Kind::Describe: return described(r);
    case Kind::Setup: return setUp(r);
    default:
      state_.isPlay = true;
      outcome_ = Outcome::Playing;
      return {{}, false, Outcome::Playing, {}};
  }
}

// isConnect is set before the SDP is examined and stays true even if the body then proves
// unusable.
RtspHandshake::Step RtspHandshake::described(const RtspResponse& r) {
  state_.isConnect = true;
  // Content-Base is tried first; an unusable value is skipped, and with neither header usable
  // base_ remains the DESCRIBE address.
  for (const char* name : {"Content-Base", "Content-Location"}) {
    const std::string* value = r.header(name);
    if (value != nullptr && usableBase(*value)) {
      base_ = *value;
      break;
    }
  }
  presentation_ = parseSdp(r.body);
  if (presentation_.tracks.empty()) return fail("the camera's DESCRIBE answer holds no media (no \"m=\" lines)");
  std::string why;
  // Needs the final base_. Resolving all tracks now means a bad address on the last one stops the
  // walk before the first SETUP is sent.
  if (!resolveTracks(presentation_, base_, why)) return fail("the camera's SDP is not usable: " + why);
  return send(Kind::Setup, 0);
}

RtspHandshake::Step RtspHandshake::setUp(const RtspResponse& r) {
  const std::size_t track = pendingTrack_;
  // A later SETUP answer may leave the header out, as the identifier already held still applies;
  // if it sends one, that replaces the old.
  if (const std::string* session = r.header("Session")) {
    const auto id = sessionIdOf(*session);
    if (!id) return fail("the camera's Session identifier cannot be used in a request");
    state_.sessionID = *id;
  } else if (state_.sessionID.empty()) {
    return fail("the camera's SETUP answer has no Session header");
  }
  if (track == 0) state_.isSetVideoTrack = true;
  // With one track both flags are set by the same answer; with three, the audio flag waits for
  // track 2. PLAY follows the last track.
  if (track + 1 >= presentation_.tracks.size()) {
    state_.isSetAudioTrack = true;
    return send(Kind::Play);
  }
  return send(Kind::Setup, track + 1);
}

}  // namespace gw::rtsp
