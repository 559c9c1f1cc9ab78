#include "media/source/live/LiveSession.h"

#include <GroupsockHelper.hh>

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/TerminalText.h"
#include "media/source/live/ConnectionBytes.h"
#include "media/source/live/InterleavedSession.h"
#include "media/source/live/LiveOpenError.h"
#include "media/source/live/LongAnswers.h"
#include "media/source/live/PacketSink.h"
#include "media/source/live/SubsessionCodecs.h"

namespace gw::live {
namespace {

constexpr const char* kApplicationName = "Gridwatch";
// Camera text in a failure is cut to this many bytes before it reaches the log.
constexpr std::size_t kMaxMessage = 200;
// A picture stream over UDP gets a receive buffer that holds a key picture of a 4K camera.
constexpr unsigned kUdpReceiveBuffer = 2u << 20;
// Without a session timeout from the camera, RTSP's default of 60 s; the keep-alive goes at
// half of it.
constexpr unsigned kDefaultSessionTimeout = 60;
constexpr unsigned kMinKeepAliveSeconds = 5;
// How often a session over TCP looks whether its RTSP connection is still open, and at what
// the camera sends on it besides its streams (UnaskedData).
constexpr std::int64_t kConnectionCheckUs = 250000;

// Frees a result string LIVE555 hands over to a response handler.
struct ResultText {
  char* text;
  ~ResultText() { delete[] text; }
};

bool refusal(int code) { return code == 401 || code == 403; }

TransportOrder transportOrder(StreamAccess::Transport transport) {
  switch (transport) {
    case StreamAccess::Transport::Tcp: return TransportOrder::TcpOnly;
    case StreamAccess::Transport::Udp: return TransportOrder::UdpOnly;
    case StreamAccess::Transport::PreferTcp: break;
  }
  return TransportOrder::TcpThenUdp;
}

// A connection address in the SDP that is a name, not an address: LIVE555 would look it up
// inside the event loop every camera shares (where a slow name server holds up every camera).
// The subsession's own address, which the session's does not override, becomes "unknown"
// (0.0.0.0): the camera's own address serves, as for an SDP without one.
void forgetNamedConnection(MediaSubsession& sub) {
  const char* name = sub.connectionEndpointName() ? sub.connectionEndpointName() : sub.parentSession().connectionEndpointName();
  if (!name) return;
  unsigned char address[sizeof(in6_addr)];
  if (inet_pton(AF_INET, name, address) == 1 || inet_pton(AF_INET6, name, address) == 1) return;
  delete[] sub.connectionEndpointName();
  sub.connectionEndpointName() = strDup("0.0.0.0");
}

// LIVE555 keeps a record for every SSRC that sends to a stream (RTP and RTCP alike) and forgets
// one only with its BYE or after long silence: a peer that sends each packet under another SSRC
// grows them by ~150 bytes a packet. A stream has one sender; a few more are let in (a camera
// that restarted its encoder), packets of further ones are dropped unread.
constexpr unsigned kMaxSenders = 4;

std::uint32_t ssrcAt(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

unsigned knownSenders(RTPReceptionStatsDB& db) {
  unsigned known = 0;
  RTPReceptionStatsDB::Iterator it(db);
  while (known < kMaxSenders && it.next(True)) ++known;
  return known;
}

// An RTP packet's header and its interleaved frame's, which the reception counts leave out.
constexpr std::uint64_t kPacketHeaders = 12 + 4;

// The bytes of the streams' RTP packets received so far, with their headers.
std::uint64_t bytesTaken(const std::vector<MediaSubsession*>& streams) {
  std::uint64_t bytes = 0;
  for (MediaSubsession* sub : streams) {
    RTPSource* rtp = sub->rtpSource();
    if (!rtp) continue;
    RTPReceptionStatsDB::Iterator it(rtp->receptionStatsDB());
    while (RTPReceptionStats* stats = it.next(True))
      bytes += std::uint64_t(stats->totNumKBytesReceived() * 1024.0) + stats->totNumPacketsReceived() * kPacketHeaders;
  }
  return bytes;
}

void limitRtpSenders(void* source, unsigned char* packet, unsigned& size) {
  if (size < 12) return;
  RTPReceptionStatsDB& db = static_cast<RTPSource*>(source)->receptionStatsDB();
  if (!db.lookup(ssrcAt(packet + 8)) && knownSenders(db) >= kMaxSenders) size = 0;
}

void limitRtcpSenders(void* subsession, unsigned char* packet, unsigned& size) {
  if (size < 8) return;
  auto* sub = static_cast<MediaSubsession*>(subsession);
  RTPSource* rtp = sub->rtpSource();
  if (rtp && rtp->receptionStatsDB().lookup(ssrcAt(packet + 4))) return;
  if (sub->rtcpInstance() && sub->rtcpInstance()->numMembers() > kMaxSenders) size = 0;
}

}  // namespace

LiveSession::LiveSession(UsageEnvironment& env, std::string url, StreamAccess access,
                         std::shared_ptr<LiveExchange> exchange)
    : env_(env),
      url_(std::move(url)),
      access_(std::move(access)),
      exchange_(std::move(exchange)),
      transport_(transportOrder(access_.transport)) {}

LiveSession::~LiveSession() {
  reader_.reset();
  env_.taskScheduler().unscheduleDelayedTask(keepAlive_);
  env_.taskScheduler().unscheduleDelayedTask(connectionCheck_);
  if (session_ && client_ && setUp_ > 0) client_->sendTeardownCommand(*session_, nullptr, authenticator());
  if (session_) {
    MediaSubsessionIterator it(*session_);
    while (MediaSubsession* sub = it.next()) {
      if (sub->rtcpInstance()) sub->rtcpInstance()->setByeHandler(nullptr, nullptr);
      Medium::close(sub->sink);
      sub->sink = nullptr;
    }
  }
  session_.reset();
  client_.reset();
}

Authenticator* LiveSession::authenticator() { return client_->authenticator(); }

void LiveSession::start() {
  readLongAnswers();
  client_.reset(LiveRtspClient::createNew(env_, url_, access_.userName, access_.password, *this,
                                          {.verbosity = 0, .applicationName = kApplicationName}));
  if (!client_) return fail("RTSP client", 0, env_.getResultMsg());
  client_->sendOptionsCommand(&LiveSession::afterOptions, authenticator());
}

void LiveSession::fail(const char* step, int code, const char* text, OpenError::Kind kind) {
  if (done_) return;
  done_ = true;
  // LIVE555's text for an answer is the camera's status line ("401 Unauthorized").
  std::string why = step;
  if (text && *text) {
    std::string_view line(text, strnlen(text, kMaxMessage));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    std::string shown = escapeForTerminal(line);
    why += ": " + shown.substr(0, kMaxMessage);
  } else if (code > 0) {
    why += ": " + std::to_string(code);
  }
  if (kind == OpenError::Kind::Other) kind = openErrorKind(code, answered_);
  exchange_->fail({kind, std::move(why)});
}

// The session ends with the redirect; the request's own answer that follows finds it done.
void LiveSession::redirectRefused() { fail(LiveRtspClient::kRedirectRefused, 0, nullptr); }

void LiveSession::afterOptions(RTSPClient* client, int code, char* text) {
  ResultText result{text};
  LiveSession* self = &LiveRtspClient::ownerOf<LiveSession>(client);
  self->answered_ = self->answered_ || code >= 0;
  // Whatever OPTIONS got (some cameras refuse it, or want credentials only later), DESCRIBE
  // tells.
  client->sendDescribeCommand(&LiveSession::afterDescribe, self->authenticator());
}

void LiveSession::afterDescribe(RTSPClient* client, int code, char* text) {
  ResultText result{text};
  LiveRtspClient::ownerOf<LiveSession>(client).described(code, text);
}

void LiveSession::described(int code, const char* sdp) {
  if (done_) return;
  if (code != 0) {
    return fail("DESCRIBE", code, sdp, answerWasCut(sdp) ? OpenError::Kind::DescriptionTooLong : OpenError::Kind::Other);
  }
  session_.reset(InterleavedSession::createNew(env_, sdp));
  if (!session_) return fail("SDP", 0, env_.getResultMsg());

  MediaSubsession* picture = nullptr;
  MediaSubsession* sound = nullptr;
  ff::CodecParametersPtr video, audio;
  bool sawPicture = false;
  bool sawSound = false;
  MediaSubsessionIterator it(*session_);
  while (MediaSubsession* sub = it.next()) {
    const bool isPicture = std::strcmp(sub->mediumName(), "video") == 0;
    sawPicture = sawPicture || isPicture;
    sawSound = sawSound || std::strcmp(sub->mediumName(), "audio") == 0;
    if (isPicture ? picture != nullptr : sound != nullptr) continue;
    ff::CodecParametersPtr parameters = parametersFor(*sub);
    if (!parameters) continue;
    forgetNamedConnection(*sub);
    if (!sub->initiate()) continue;
    (isPicture ? picture : sound) = sub;
    (isPicture ? video : audio) = std::move(parameters);
  }
  // A picture this route cannot depacketize, or sound alone (a sound-only camera, which this
  // route does not receive): libavformat takes it.
  if (!picture) {
    return fail("no picture stream to receive", 0, nullptr,
                sawPicture || sawSound ? OpenError::Kind::Unsupported : OpenError::Kind::Other);
  }
  // Sound in an encoding without a depacketizer here (LATM AAC, G.726, …): libavformat plays
  // the camera with its sound, a frame interval later, rather than this route without it.
  if (sawSound && !sound) return fail("no sound stream to receive", 0, nullptr, OpenError::Kind::Unsupported);
  if (RTPSource* rtp = picture->rtpSource()) {
    const int socket = rtp->RTPgs()->socketNum();
    if (getReceiveBufferSize(env_, socket) < kUdpReceiveBuffer) setReceiveBufferTo(env_, socket, kUdpReceiveBuffer);
  }
  {
    std::lock_guard lock(exchange_->mutex);
    exchange_->video = std::move(video);
    exchange_->audio = std::move(audio);
  }
  streams_ = {picture};
  if (sound) streams_.push_back(sound);
  setupNext();
}

void LiveSession::setupNext() {
  if (setupIndex_ >= streams_.size()) return play();
  client_->sendSetupCommand(*streams_[setupIndex_], &LiveSession::afterSetup, False, transport_.overTcp() ? True : False,
                            False, authenticator());
}

void LiveSession::afterSetup(RTSPClient* client, int code, char* text) {
  ResultText result{text};
  LiveRtspClient::ownerOf<LiveSession>(client).setupAnswered(code, text);
}

void LiveSession::setupAnswered(int code, const char* text) {
  if (done_) return;
  if (code == 0) {
    ++setUp_;
    ++setupIndex_;
    return setupNext();
  }
  if (refusal(code)) return fail("SETUP", code, text);
  // TCP preferred: a camera that will not send RTP on the RTSP connection is asked for RTP over
  // UDP in the same session. Only while nothing is set up: a session here is never set up again
  // from the start.
  if (setUp_ == 0 && transport_.moveAfterSetup(code, false)) return setupNext();
  if (setupIndex_ == 0) return fail("SETUP", code, text);
  // The sound could not be set up: the picture plays without it.
  {
    std::lock_guard lock(exchange_->mutex);
    exchange_->audio.reset();
  }
  streams_.pop_back();
  setupNext();
}

void LiveSession::play() {
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    MediaSubsession* sub = streams_[i];
    if (!sub->readSource()) continue;
    if (RTPSource* rtp = sub->rtpSource()) rtp->setAuxilliaryReadHandler(&limitRtpSenders, rtp);
    if (sub->rtcpInstance()) sub->rtcpInstance()->setAuxilliaryReadHandler(&limitRtcpSenders, sub);
    const AVCodecID codec = i == 0 ? exchange_->video->codec_id : exchange_->audio->codec_id;
    PacketSink* sink = PacketSink::createNew(env_, *sub, codec, exchange_);
    sub->sink = sink;
    // The picture's end is the stream's; sound that ends leaves the picture playing.
    sink->startPlaying(*sub->readSource(), i == 0 ? &LiveSession::streamEnded : nullptr, this);
    if (i == 0 && sub->rtcpInstance()) sub->rtcpInstance()->setByeHandler(&LiveSession::streamEnded, this);
  }
  client_->sendPlayCommand(*session_, &LiveSession::afterPlay, 0.0, -1.0, 1.0f, authenticator());
}

void LiveSession::afterPlay(RTSPClient* client, int code, char* text) {
  ResultText result{text};
  LiveRtspClient::ownerOf<LiveSession>(client).playAnswered(code, text);
}

void LiveSession::playAnswered(int code, const char* text) {
  if (done_) return;
  if (code != 0) return fail("PLAY", code, text);
  {
    std::lock_guard lock(exchange_->mutex);
    exchange_->opened = true;
    exchange_->wake.notify_all();
  }
  scheduleKeepAlive();
  if (transport_.overTcp()) {
    connectionCheck_ = env_.taskScheduler().scheduleDelayedTask(kConnectionCheckUs, &LiveSession::checkConnection, this);
    // What the camera sends from here on is weighed (what came before is the handshake's).
    unasked_.note(connectionBytesRead(client_->socketNum()).value_or(0), bytesTaken(streams_), UnaskedData::Clock::now());
    // rtsps: LIVE555 reads the connection through TLS.
    if (strncasecmp(url_.c_str(), "rtsps:", 6) != 0) reader_ = InterleavedReader::over(env_, client_->socketNum(), streams_);
  }
}

// The pictures come over the RTSP connection: when the camera closes it (LIVE555 then drops its
// socket), the stream has ended, without waiting for the stall timeout.
void LiveSession::checkConnection(void* p) {
  auto* self = static_cast<LiveSession*>(p);
  self->connectionCheck_ = nullptr;
  if (self->done_) return;
  if (self->client_->socketNum() < 0) return streamEnded(self);
  if (self->unasked_.note(connectionBytesRead(self->client_->socketNum()).value_or(0), bytesTaken(self->streams_),
                          UnaskedData::Clock::now()))
    return self->fail("the camera's connection", 0, "mostly data of no stream set up", OpenError::Kind::NotItsVideo);
  self->connectionCheck_ =
      self->env_.taskScheduler().scheduleDelayedTask(kConnectionCheckUs, &LiveSession::checkConnection, self);
}

// Some cameras end a session that hears nothing on its RTSP connection for its timeout,
// whatever RTCP says.
void LiveSession::scheduleKeepAlive() {
  const unsigned timeout = client_->sessionTimeoutParameter() ? client_->sessionTimeoutParameter() : kDefaultSessionTimeout;
  const unsigned seconds = std::max(kMinKeepAliveSeconds, timeout / 2);
  keepAlive_ = env_.taskScheduler().scheduleDelayedTask(std::int64_t(seconds) * 1000000, &LiveSession::keepAliveTask, this);
}

void LiveSession::keepAliveTask(void* p) {
  auto* self = static_cast<LiveSession*>(p);
  self->keepAlive_ = nullptr;
  if (self->done_) return;
  self->client_->sendOptionsCommand(&LiveSession::afterKeepAlive, self->authenticator());
}

void LiveSession::afterKeepAlive(RTSPClient* client, int, char* text) {
  ResultText result{text};
  LiveSession* self = &LiveRtspClient::ownerOf<LiveSession>(client);
  if (!self->done_) self->scheduleKeepAlive();
}

void LiveSession::streamEnded(void* p) {
  auto* self = static_cast<LiveSession*>(p);
  if (self->done_) return;
  self->done_ = true;
  std::lock_guard lock(self->exchange_->mutex);
  self->exchange_->ended = true;
  self->exchange_->wake.notify_all();
}

}  // namespace gw::live
