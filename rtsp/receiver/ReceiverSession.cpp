/*
 * Receives an RTSP stream into one file per track through a chain of LIVE555 commands: OPTIONS,
 * DESCRIBE, one SETUP after another, then PLAY. Static handlers find the session through the
 * client or the subsession and pass the answer to a member, which sends the next command. During
 * play, timers look for the first packet, measure reception and end a stream of known length. When
 * UDP brings nothing, the chain can run again over TCP; failures and ordinary ends both go through
 * shutdown(), which tells the owner. madeProgress_ first means a track was set up, later that a
 * file was made.
 */
#include "rtsp/receiver/ReceiverSession.h"

#include "media/source/live/LiveOpenError.h"
#include "rtsp/receiver/ReceiverEnvironment.h"
#include "rtsp/receiver/TrackFiles.h"
#include "rtsp/receiver/TrackSinks.h"

#include <GroupsockHelper.hh>

#include <QUrl>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>

namespace gw::rtsp {

namespace {

// Options of a run. Those that only matter to output kinds this receiver never writes
// (QuickTime and AVI files: 600 x 480 at 15 fps, packet-loss compensation, no hint tracks,
// no synchronised streams), to looping or to tunnelling are fixed at their "off" values here.
constexpr int kVerbosityLevel = 1;
constexpr const char* kApplicationName = "Kelvo";
constexpr bool kNotifyOnPacketArrival = true;
// A 4K key frame of H.264/H.265 at a camera's usual rates stays below a few megabytes; a frame
// that does not fit is cut, and the sink says so.
constexpr unsigned kFileSinkBufferSize = 4u << 20;
// How long PLAY may go without a packet over UDP before the session is set up over TCP.
constexpr int64_t kUdpDataWaitUs = 4000000;
constexpr int kUnsupportedTransport = 461;
constexpr bool kOneFilePerFrame = false;
constexpr unsigned kReorderingThresholdUs = 1000000;
constexpr int kRtpOffset = -1;
// At 100 ms a look, about 40 looks fit into the four seconds UDP is given.
constexpr unsigned kPacketArrivalCheckUs = 100000;

// Output files are numbered over the life of the process.
std::atomic<int> fileCounter{0};

// One 64-bit number makes times easy to subtract: 2 s and 500 us give 2000500.
int64_t microseconds(const timeval& t) { return int64_t(t.tv_sec) * 1000000 + t.tv_usec; }

// Valid only after describeAnswered() has put the session into miscPtr; the sink and BYE callbacks
// get nothing but the subsession and depend on it.
ReceiverSession* sessionOf(MediaSubsession& subsession) {
  return static_cast<ReceiverSession*>(subsession.miscPtr);
}

// Frees a result string LIVE555 hands over on return from a response handler.
struct ResultString {
  // Allocated by LIVE555 with new[], hence delete[]; a null text is harmless.
  char* text;
  ~ResultString() { delete[] text; }
};

}  // namespace

ReceiverSession::ReceiverSession(UsageEnvironment& env, const std::string& url, std::string fileName,
                                 std::function<void(const OpenError&)> onShutDown)
    : env_(env), fileName_(std::move(fileName)), onShutDown_(std::move(onShutDown)) {
  const QUrl parsed(QString::fromStdString(url));
  if (parsed.isValid() && !parsed.userName().isEmpty()) {
    userName_ = parsed.userName().toStdString();
    password_ = parsed.password().toStdString();
    url_ = parsed.adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded).toStdString();
  } else {
    url_ = url;
  }
  // Counted from construction, not from PLAY, and kept over a restart: the BYE message gives its
  // seconds from here.
  gettimeofday(&startTime_, nullptr);
}

// Timers and sinks go first because their callbacks hold plain pointers to this session and its
// subsessions. The iterator goes before the session it walks. No TEARDOWN is sent and the owner is
// not called from here; shutdown() does both.
ReceiverSession::~ReceiverSession() {
  unscheduleTasks();
  closeSinks();
  setupIterator_.reset();
  session_.reset();
  client_.reset();
}

// Also the second start after a move to TCP, so what the first run noted is reset. transport_ is
// left alone: it carries the decision to use TCP into the new run.
void ReceiverSession::start() {
  madeProgress_ = false;
  answered_ = false;
  redirectRefused_ = false;
  tracks_.clear();
  trackSubsessions_.clear();
  timedOutcomes_.clear();
  // Tunnelling over HTTP is off (port 0).
  client_.reset(live::LiveRtspClient::createNew(env_, url_, userName_, password_, *this,
                                                {.verbosity = kVerbosityLevel, .applicationName = kApplicationName}));
  if (!client_) {
    env_ << "Failed to create " << "RTSP" << " client: " << env_.getResultMsg() << "\n";
    return openFailed({OpenError::Kind::Other, "no RTSP client"});
  }
  client_->sendOptionsCommand(continueAfterOptions, client_->authenticator());
}

void ReceiverSession::continueAfterOptions(RTSPClient* client, int resultCode, char* resultString) {
  ResultString result{resultString};
  ReceiverSession* self = &live::LiveRtspClient::ownerOf<ReceiverSession>(client);
  // LIVE555 gives a negative code when no RTSP answer came and a positive one for an error status.
  // Even a refusal thus counts as an answer, which describeAnswered() uses to tell a silent camera
  // from one that said no. DESCRIBE is sent whatever came of OPTIONS.
  self->answered_ = resultCode >= 0;
  client->sendDescribeCommand(continueAfterDescribe, self->client_->authenticator());
}

void ReceiverSession::continueAfterDescribe(RTSPClient* client, int resultCode, char* resultString) {
  ResultString result{resultString};
  live::LiveRtspClient::ownerOf<ReceiverSession>(client).describeAnswered(resultCode, resultString);
}

void ReceiverSession::describeAnswered(int resultCode, char* sdp) {
  if (resultCode != 0) {
    // On failure the result string holds the error text, not a description.
    env_ << "Failed to get a SDP description from URL \"" << url_.c_str() << "\": " << sdp << "\n";
    // A redirect refused for the credentials' sake is no silent camera.
    const OpenError::Kind kind = redirectRefused_ ? OpenError::Kind::Other : live::openErrorKind(resultCode, answered_);
    return openFailed({kind, "DESCRIBE: " + std::to_string(resultCode)});
  }
  env_ << "Opened URL \"" << url_.c_str() << "\", returning a SDP description:\n" << sdp << "\n";
  session_.reset(MediaSession::createNew(env_, sdp));
  if (!session_) {
    env_ << "Failed to create a MediaSession object from the SDP description: " << env_.getResultMsg() << "\n";
    return openFailed({OpenError::Kind::Other, "SDP"});
  }
  if (!session_->hasSubsessions()) {
    env_ << "This session has no media subsessions (i.e., \"m=\" lines)\n";
    return openFailed({OpenError::Kind::Unsupported, "no media subsessions"});
  }

  bool anyReceiver = false;
  MediaSubsessionIterator it(*session_);
  while (MediaSubsession* sub = it.next()) {
    // Set before any callback can be registered, since sessionOf() reads it.
    sub->miscPtr = this;
    if (!sub->initiate(kRtpOffset)) {
      env_ << "Unable to create receiver for \"" << sub->mediumName() << "/" << sub->codecName()
           << "\" subsession: " << env_.getResultMsg() << "\n";
      // One track without a receiver does not end the run; setupStreams() passes over it because
      // its client port stayed 0.
      continue;
    }
    env_ << "Created receiver for \"" << sub->mediumName() << "/" << sub->codecName() << "\" subsession (client ports "
         << unsigned(sub->clientPortNum()) << "-" << unsigned(sub->clientPortNum()) + 1 << ")\n";
    anyReceiver = true;
    if (RTPSource* rtp = sub->rtpSource()) {
      // Up to a second for out-of-order packets; a socket buffer big enough for the sink's.
      rtp->setPacketReorderingThresholdTime(kReorderingThresholdUs);
      const int socket = rtp->RTPgs()->socketNum();
      // The buffer is only ever raised: a larger one the system already gives is kept.
      if (kFileSinkBufferSize > getReceiveBufferSize(env_, socket))
        setReceiveBufferTo(env_, socket, kFileSinkBufferSize);
    }
  }
  if (!anyReceiver) return openFailed({OpenError::Kind::Unsupported, "no receiver for any subsession"});
  setupStreams();
}

// Sends one SETUP and returns; setupAnswered() calls it again for the next track, and the iterator
// is a member so that it keeps its place. With two tracks, the first call asks for one, the second
// for the other, and the third finds the end and goes on to the sinks.
void ReceiverSession::setupStreams() {
  if (!setupIterator_) setupIterator_ = std::make_unique<MediaSubsessionIterator>(*session_);
  while ((subsession_ = setupIterator_->next()) != nullptr) {
    if (subsession_->clientPortNum() == 0) continue;  // its receiver could not be created
    client_->sendSetupCommand(*subsession_, continueAfterSetup, False, transport_.overTcp() ? True : False, False,
                              client_->authenticator());
    return;
  }
  setupIterator_.reset();
  // One accepted track is enough to go on; only when none was set up has the opening failed.
  if (!madeProgress_) return openFailed({OpenError::Kind::Other, "no subsession set up"});
  createSinks();
}

void ReceiverSession::continueAfterSetup(RTSPClient* client, int resultCode, char* resultString) {
  ResultString result{resultString};
  live::LiveRtspClient::ownerOf<ReceiverSession>(client).setupAnswered(resultCode, resultString);
}

void ReceiverSession::setupAnswered(int resultCode, char* resultString) {
  // subsession_ is still the track setupStreams() asked for last, as no other SETUP is sent before
  // this answer.
  MediaSubsession& sub = *subsession_;
  if (transport_.moveAfterSetup(resultCode, madeProgress_)) {
    env_ << "The camera does not send \"" << sub.mediumName() << "/" << sub.codecName() << "\" over UDP ("
         << (resultCode == kUnsupportedTransport ? "461 Unsupported Transport" : resultString ? resultString : "")
         << "); setting the session up again with RTP over TCP\n";
    // If an earlier track is already set up over UDP, repeating this one alone would mix the
    // transports, so the whole session is started again instead.
    if (!madeProgress_) {
      // Nothing is set up yet: the same track again, interleaved on this connection. A new
      // connection would reach a server that shares one media between its viewers while it is
      // still taking down what this one's DESCRIBE prepared, and get 503.
      client_->sendSetupCommand(sub, continueAfterSetup, False, transport_.overTcp() ? True : False, False,
                                client_->authenticator());
      return;
    }
    // Not from inside the client's own response handler: the client is replaced.
    restartTask_ = env_.taskScheduler().scheduleDelayedTask(0, restartOverTcpTask, this);
    return;
  }
  if (resultCode == 0) {
    env_ << "Setup \"" << sub.mediumName() << "/" << sub.codecName() << "\" subsession (client ports "
         << unsigned(sub.clientPortNum()) << "-" << unsigned(sub.clientPortNum()) + 1 << ")\n";
    madeProgress_ = true;
  } else {
    // A refused track is reported and left out; the next one is still tried.
    env_ << "Failed to setup \"" << sub.mediumName() << "/" << sub.codecName()
         << "\" subsession: " << env_.getResultMsg() << "\n";
  }
  setupStreams();
}

void ReceiverSession::createSinks() {
  // From here on the flag stands for a file made, not for a SETUP accepted.
  madeProgress_ = false;
  origin_ = {};
  // Kept so that restartOverTcp() can tell whether the numbers after it were all used by this run.
  firstFileNumber_ = fileCounter.load();
  MediaSubsessionIterator it(*session_);
  while (MediaSubsession* sub = it.next()) {
    // Tracks whose SETUP did not succeed have no source to read and get no file.
    if (sub->readSource() == nullptr) continue;
    // Only whitelisted characters of the SDP's names reach the file name.
    const auto file =
        trackFileName(fileName_, sub->mediumName(), sub->codecName(), ++fileCounter, trackFileSuffix(*sub));
    if (!file) {
      env_ << "Failed to create FileSink for \"" << sub->mediumName() << "/" << sub->codecName()
           << "\": its file name would not lie inside the folder of \"" << fileName_.c_str() << "\"\n";
      continue;
    }
    FILE* out = createTrackFile(*file);
    if (out == nullptr) {
      env_ << "Failed to create FileSink for \"" << file->path.c_str() << "\": " << std::strerror(errno) << "\n";
      continue;
    }
    const TrackSink made = createTrackSink(env_, *sub, out, origin_, kFileSinkBufferSize);
    sub->sink = made.sink;
    env_ << "Created output file: \"" << file->path.c_str() << "\"\n";
    WrittenTrack track;
    track.path = file->path;
    track.joinFormat = made.joinFormat;
    track.videoFps = sub->videoFPS();
    track.timed = made.timed != nullptr;
    // The three lists grow together, so an index means the same track in each;
    // noteReceivedPackets() and noteTimedOutcomes() rely on it. An entry of timedOutcomes_ is null
    // for a track that is not timed.
    tracks_.push_back(track);
    trackSubsessions_.push_back(sub);
    timedOutcomes_.push_back(made.timed);
    made.sink->startPlaying(*sub->readSource(), subsessionAfterPlaying, sub);
    if (sub->rtcpInstance() != nullptr) sub->rtcpInstance()->setByeHandler(subsessionByeHandler, sub);
    madeProgress_ = true;
  }
  if (!madeProgress_) return openFailed({OpenError::Kind::Other, "no output file created"});
  startPlayingSession();
}

void ReceiverSession::startPlayingSession() {
  // Without a duration given, the end the SDP states decides. An end of 60 with a start at 10
  // gives a duration of 50 and an end of 60 for PLAY; a live camera that states none leaves 0, and
  // -1 asks for play without an end.
  if (duration_ == 0 && scale_ > 0) duration_ = std::max(0.0, session_->playEndTime() - initialSeekTime_);
  const double end = duration_ > 0 ? duration_ + initialSeekTime_ : -1.0;
  client_->sendPlayCommand(*session_, continueAfterPlay, initialSeekTime_, end, scale_, client_->authenticator());
}

void ReceiverSession::continueAfterPlay(RTSPClient* client, int resultCode, char* resultString) {
  ResultString result{resultString};
  live::LiveRtspClient::ownerOf<ReceiverSession>(client).playAnswered(resultCode, resultString);
}

void ReceiverSession::playAnswered(int resultCode, char* resultString) {
  if (resultCode != 0) {
    env_ << "Failed to start playing session: " << resultString << "\n";
    // A camera that got as far as PLAY has answered before, hence the fixed true.
    return openFailed({live::openErrorKind(resultCode, true), "PLAY: " + std::to_string(resultCode)});
  }
  env_ << "Started playing session\n";
  // The wait for UDP data is measured from this moment, so it must be set before
  // packetArrivalCheck() runs.
  gettimeofday(&playTime_, nullptr);
  beginQosMeasurement();
  if (duration_ > 0) {
    // 60 seconds of material at scale 2, or at -2, last 30 seconds; the slop is added so that late
    // packets still arrive before the timer ends the session.
    const double seconds = duration_ / std::fabs(scale_) + durationSlop_;
    sessionTimerTask_ = env_.taskScheduler().scheduleDelayedTask(int64_t(seconds * 1e6), sessionTimerHandler, this);
    env_ << "Receiving streamed data" << " (for up to " << seconds << " seconds)...\n";
  } else {
    const int pid = int(::getpid());
    env_ << "Receiving streamed data" << " (signal with \"kill -HUP " << pid << "\" or \"kill -USR1 " << pid
         << "\" to terminate)...\n";
  }
  packetArrivalCheck();
}

void ReceiverSession::packetArrivalCheck() {
  // The task that led here has run, so its token must not be unscheduled later.
  arrivalCheckTask_ = nullptr;
  if (!kNotifyOnPacketArrival || !session_) return;
  MediaSubsessionIterator it(*session_);
  while (MediaSubsession* sub = it.next()) {
    RTPSource* rtp = sub->rtpSource();
    // A packet on any one track is enough; returning without a new task ends the polling.
    if (rtp != nullptr && rtp->receptionStatsDB().totNumPacketsReceived() > 0) {
      timeval now;
      gettimeofday(&now, nullptr);
      char stamp[100];
      // Milliseconds are padded to three digits: 1700000000 s and 45000 us give "1700000000045".
      std::snprintf(stamp, sizeof stamp, "%ld%03ld", long(now.tv_sec), long(now.tv_usec / 1000));
      env_ << "D" << "ata packets have begun arriving [" << stamp << "]";
      // The bell is the receiver's own, not camera text: it passes the terminal escaping.
      if (auto* own = dynamic_cast<ReceiverEnvironment*>(&env_)) own->bell();
      else env_ << "\a";
      env_ << "\n";
      return;
    }
  }
  timeval now;
  gettimeofday(&now, nullptr);
  // move() is asked only after the wait has passed. If it declines, the polling simply goes on.
  if (microseconds(now) - microseconds(playTime_) >= kUdpDataWaitUs && transport_.move()) {
    env_ << "No data over UDP within " << int(kUdpDataWaitUs / 1000000)
         << " seconds; setting the session up again with RTP over TCP\n";
    // This runs from a timer or, on the first look, right after PLAY, when the wait has not passed
    // yet; the client is therefore not replaced inside its own response handler.
    restartOverTcp();
    return;
  }
  arrivalCheckTask_ = env_.taskScheduler().scheduleDelayedTask(kPacketArrivalCheckUs, checkForPacketArrival, this);
}

void ReceiverSession::checkForPacketArrival(void* self) { static_cast<ReceiverSession*>(self)->packetArrivalCheck(); }

void ReceiverSession::beginQosMeasurement() {
  timeval now;
  gettimeofday(&now, nullptr);
  statistics_.begin(*session_, now);
  nextQosMeasurementUs_ = microseconds(now);
  scheduleNextQosMeasurement();
}

void ReceiverSession::scheduleNextQosMeasurement() {
  // On whole multiples of the interval from the start, so the measurements do not drift.
  nextQosMeasurementUs_ += int64_t(ReceptionStatistics::kIntervalMs) * 1000;
  timeval now;
  gettimeofday(&now, nullptr);
  // The delay is what remains until the planned time: a measurement that ran 5 ms late makes the
  // next delay 5 ms shorter.
  qosMeasurementTask_ = env_.taskScheduler().scheduleDelayedTask(nextQosMeasurementUs_ - microseconds(now),
                                                                 periodicQosMeasurement, this);
}

void ReceiverSession::periodicQosMeasurement(void* p) {
  auto* self = static_cast<ReceiverSession*>(p);
  self->qosMeasurementTask_ = nullptr;
  timeval now;
  gettimeofday(&now, nullptr);
  self->statistics_.measure(now);
  self->scheduleNextQosMeasurement();
}

void ReceiverSession::sessionTimerHandler(void* p) {
  auto* self = static_cast<ReceiverSession*>(p);
  self->sessionTimerTask_ = nullptr;
  self->shutdown();  // the session has played its duration; playing continuously is off
}

// Called by LIVE555 when a track's source has no more to give; a BYE from the camera ends the
// track by the same path.
void ReceiverSession::subsessionAfterPlaying(void* p) {
  auto* sub = static_cast<MediaSubsession*>(p);
  sessionOf(*sub)->subsessionEnded(*sub);
}

void ReceiverSession::subsessionByeHandler(void* p) {
  auto* sub = static_cast<MediaSubsession*>(p);
  ReceiverSession* self = sessionOf(*sub);
  timeval now;
  gettimeofday(&now, nullptr);
  self->env_ << "Received RTCP \"BYE\" on \"" << sub->mediumName() << "/" << sub->codecName() << "\" subsession (after "
             << int(now.tv_sec - self->startTime_.tv_sec) << " seconds)\n";
  self->subsessionEnded(*sub);
}

void ReceiverSession::subsessionEnded(MediaSubsession& subsession) {
  // Closing comes before the search below, so this track no longer counts as receiving. A null
  // sink is accepted by Medium::close().
  Medium::close(subsession.sink);
  subsession.sink = nullptr;
  MediaSubsessionIterator it(*session_);
  while (MediaSubsession* sub = it.next())
    if (sub->sink != nullptr) return;  // others still receive
  // Destroys the media session and `subsession` with it, so nothing may use either afterwards.
  shutdown();
}

void ReceiverSession::restartOverTcpTask(void* p) {
  auto* self = static_cast<ReceiverSession*>(p);
  self->restartTask_ = nullptr;
  self->restartOverTcp();
}

void ReceiverSession::restartOverTcp() {
  // Pending tasks would otherwise fire into the new run. The credentials are kept, unlike in
  // shutdown(), because start() needs them for the new client, and the owner is not told of the
  // change.
  unscheduleTasks();
  // Without a handler the answer is not waited for; the client is deleted below.
  if (session_ && client_) client_->sendTeardownCommand(*session_, nullptr, client_->authenticator());
  closeSinks();
  // This run's files got no packets: they go, and their numbers are given out again.
  for (const WrittenTrack& t : tracks_) ::unlink(t.path.c_str());
  // Starting at 4, two files take 5 and 6, and 6 equals 4 + 2, so the counter returns to 4. If a
  // file failed or another session took a number, the sums differ and the counter stays, so that
  // no number in use is given out twice.
  if (!tracks_.empty() && fileCounter.load() == firstFileNumber_ + int(tracks_.size())) fileCounter = firstFileNumber_;
  tracks_.clear();
  trackSubsessions_.clear();
  timedOutcomes_.clear();
  setupIterator_.reset();
  subsession_ = nullptr;
  session_.reset();
  client_.reset();
  statistics_.clear();
  start();
}

// Must run while the media session lives, since the counts belong to its RTP sources. The pointers
// are dropped at once because they would dangle after the session is gone.
void ReceiverSession::noteReceivedPackets() {
  for (std::size_t i = 0; i < trackSubsessions_.size(); ++i) {
    RTPSource* rtp = trackSubsessions_[i]->rtpSource();
    if (rtp != nullptr) tracks_[i].packetsReceived = rtp->receptionStatsDB().totNumPacketsReceived();
  }
  trackSubsessions_.clear();
}

void ReceiverSession::noteTimedOutcomes() {
  // The sinks have closed: their files are finished, and what they came to is known.
  for (std::size_t i = 0; i < timedOutcomes_.size() && i < tracks_.size(); ++i) {
    if (!timedOutcomes_[i]) continue;
    tracks_[i].framesWritten = timedOutcomes_[i]->frames;
    tracks_[i].writeError = timedOutcomes_[i]->error;
  }
  timedOutcomes_.clear();
}

// LIVE555 sets each token to null and ignores one that is null already, so this may be called at
// any time and more than once.
void ReceiverSession::unscheduleTasks() {
  TaskScheduler& scheduler = env_.taskScheduler();
  scheduler.unscheduleDelayedTask(restartTask_);
  scheduler.unscheduleDelayedTask(sessionTimerTask_);
  scheduler.unscheduleDelayedTask(arrivalCheckTask_);
  scheduler.unscheduleDelayedTask(interPacketGapCheckTask_);
  scheduler.unscheduleDelayedTask(qosMeasurementTask_);
}

void ReceiverSession::closeSinks() {
  // The sinks are reached through the media session, so this has to come before session_ is reset.
  if (!session_) return;
  MediaSubsessionIterator it(*session_);
  while (MediaSubsession* sub = it.next()) {
    // The handler goes first, so a late BYE cannot reach a subsession whose sink is being closed.
    if (sub->rtcpInstance() != nullptr) sub->rtcpInstance()->setByeHandler(nullptr, nullptr);
    Medium::close(sub->sink);
    sub->sink = nullptr;
  }
}

// The order matters: statistics and packet counts are read while the session lives, TEARDOWN needs
// both session and client, and the outcomes of timed files are known only after their sinks have
// closed.
void ReceiverSession::shutdown() {
  unscheduleTasks();
  statistics_.print(env_, session_.get());
  noteReceivedPackets();
  if (session_ && client_) client_->sendTeardownCommand(*session_, nullptr, client_->authenticator());
  closeSinks();
  noteTimedOutcomes();
  setupIterator_.reset();
  session_.reset();
  client_.reset();  // and its authenticator
  userName_.clear();
  password_.clear();
  statistics_.clear();
  // Empty after an ordinary end, otherwise what openFailed() stored. It is moved to a local and
  // the owner is called last, so no member is used once the callback returns.
  const OpenError error = std::exchange(openError_, {});
  if (onShutDown_) onShutDown_(error);
}

// Callers return straight after this, as session_ and client_ are gone by then.
void ReceiverSession::openFailed(OpenError error) {
  openError_ = std::move(error);
  shutdown();
}

}  // namespace gw::rtsp
