#include "rtsp/receiver/ReceiverSession.h"

#include <GroupsockHelper.hh>

#include <QUrl>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace gw::rtsp {

namespace {

// Options of a run. Those that only matter to output kinds this receiver never writes
// (QuickTime and AVI files: 600 x 480 at 15 fps, packet-loss compensation, no hint tracks,
// no synchronised streams), to looping or to tunnelling are fixed at their "off" values here.
constexpr int kVerbosityLevel = 1;
constexpr const char* kApplicationName = "Kelvo";
constexpr portNumBits kTunnelOverHttpPort = 0;
constexpr bool kStreamUsingTcp = false;
constexpr bool kNotifyOnPacketArrival = true;
constexpr unsigned kFileSinkBufferSize = 100000;
constexpr bool kOneFilePerFrame = false;
constexpr unsigned kReorderingThresholdUs = 1000000;
constexpr int kRtpOffset = -1;
constexpr unsigned kPacketArrivalCheckUs = 100000;

// Output files are numbered over the life of the process.
std::atomic<int> fileCounter{0};

int64_t microseconds(const timeval& t) { return int64_t(t.tv_sec) * 1000000 + t.tv_usec; }

ReceiverSession* sessionOf(MediaSubsession& subsession) {
  return static_cast<ReceiverSession*>(subsession.miscPtr);
}

// Frees a result string LIVE555 hands over on return from a response handler.
struct ResultString {
  char* text;
  ~ResultString() { delete[] text; }
};

}  // namespace

class ReceiverSession::Client : public RTSPClient {
 public:
  static Client* createNew(UsageEnvironment& env, const char* url, ReceiverSession* owner) {
    return new Client(env, url, owner);
  }
  ReceiverSession* owner;

 protected:
  Client(UsageEnvironment& env, const char* url, ReceiverSession* o)
      : RTSPClient(env, url, kVerbosityLevel, kApplicationName, kTunnelOverHttpPort, -1), owner(o) {}
};

ReceiverSession::ReceiverSession(UsageEnvironment& env, const std::string& url, std::string fileName,
                                 std::function<void()> onShutDown)
    : env_(env), fileName_(std::move(fileName)), onShutDown_(std::move(onShutDown)) {
  const QUrl parsed(QString::fromStdString(url));
  if (parsed.isValid() && !parsed.userName().isEmpty()) {
    authenticator_ = std::make_unique<Authenticator>(parsed.userName().toUtf8().constData(),
                                                     parsed.password().toUtf8().constData());
    url_ = parsed.adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded).toStdString();
  } else {
    url_ = url;
  }
  gettimeofday(&startTime_, nullptr);
}

ReceiverSession::~ReceiverSession() {
  unscheduleTasks();
  closeSinks();
  setupIterator_.reset();
  session_.reset();
  client_.reset();
}

void ReceiverSession::start() {
  client_.reset(Client::createNew(env_, url_.c_str(), this));
  if (!client_) {
    env_ << "Failed to create " << "RTSP" << " client: " << env_.getResultMsg() << "\n";
    shutdown();
    return;
  }
  client_->sendOptionsCommand(continueAfterOptions, authenticator_.get());
}

void ReceiverSession::continueAfterOptions(RTSPClient* client, int, char* resultString) {
  ResultString result{resultString};
  ReceiverSession* self = static_cast<Client*>(client)->owner;
  client->sendDescribeCommand(continueAfterDescribe, self->authenticator_.get());
}

void ReceiverSession::continueAfterDescribe(RTSPClient* client, int resultCode, char* resultString) {
  ResultString result{resultString};
  static_cast<Client*>(client)->owner->describeAnswered(resultCode, resultString);
}

void ReceiverSession::describeAnswered(int resultCode, char* sdp) {
  if (resultCode != 0) {
    env_ << "Failed to get a SDP description from URL \"" << url_.c_str() << "\": " << sdp << "\n";
    shutdown();
    return;
  }
  env_ << "Opened URL \"" << url_.c_str() << "\", returning a SDP description:\n" << sdp << "\n";
  session_.reset(MediaSession::createNew(env_, sdp));
  if (!session_) {
    env_ << "Failed to create a MediaSession object from the SDP description: " << env_.getResultMsg() << "\n";
    shutdown();
    return;
  }
  if (!session_->hasSubsessions()) {
    env_ << "This session has no media subsessions (i.e., \"m=\" lines)\n";
    shutdown();
    return;
  }

  bool anyReceiver = false;
  MediaSubsessionIterator it(*session_);
  while (MediaSubsession* sub = it.next()) {
    sub->miscPtr = this;
    if (!sub->initiate(kRtpOffset)) {
      env_ << "Unable to create receiver for \"" << sub->mediumName() << "/" << sub->codecName()
           << "\" subsession: " << env_.getResultMsg() << "\n";
      continue;
    }
    env_ << "Created receiver for \"" << sub->mediumName() << "/" << sub->codecName() << "\" subsession (client ports "
         << unsigned(sub->clientPortNum()) << "-" << unsigned(sub->clientPortNum()) + 1 << ")\n";
    anyReceiver = true;
    if (RTPSource* rtp = sub->rtpSource()) {
      // Up to a second for out-of-order packets; a socket buffer big enough for the sink's.
      rtp->setPacketReorderingThresholdTime(kReorderingThresholdUs);
      const int socket = rtp->RTPgs()->socketNum();
      if (kFileSinkBufferSize > getReceiveBufferSize(env_, socket))
        setReceiveBufferTo(env_, socket, kFileSinkBufferSize);
    }
  }
  if (!anyReceiver) {
    shutdown();
    return;
  }
  setupStreams();
}

void ReceiverSession::setupStreams() {
  if (!setupIterator_) setupIterator_ = std::make_unique<MediaSubsessionIterator>(*session_);
  while ((subsession_ = setupIterator_->next()) != nullptr) {
    if (subsession_->clientPortNum() == 0) continue;  // its receiver could not be created
    client_->sendSetupCommand(*subsession_, continueAfterSetup, False, kStreamUsingTcp, False,
                              authenticator_.get());
    return;
  }
  setupIterator_.reset();
  if (!madeProgress_) {
    shutdown();
    return;
  }
  createSinks();
}

void ReceiverSession::continueAfterSetup(RTSPClient* client, int resultCode, char* resultString) {
  ResultString result{resultString};
  static_cast<Client*>(client)->owner->setupAnswered(resultCode, resultString);
}

void ReceiverSession::setupAnswered(int resultCode, char*) {
  MediaSubsession& sub = *subsession_;
  if (resultCode == 0) {
    env_ << "Setup \"" << sub.mediumName() << "/" << sub.codecName() << "\" subsession (client ports "
         << unsigned(sub.clientPortNum()) << "-" << unsigned(sub.clientPortNum()) + 1 << ")\n";
    madeProgress_ = true;
  } else {
    env_ << "Failed to setup \"" << sub.mediumName() << "/" << sub.codecName()
         << "\" subsession: " << env_.getResultMsg() << "\n";
  }
  setupStreams();
}

void ReceiverSession::createSinks() {
  madeProgress_ = false;
  MediaSubsessionIterator it(*session_);
  while (MediaSubsession* sub = it.next()) {
    if (sub->readSource() == nullptr) continue;
    char name[1000];
    std::snprintf(name, sizeof name, "%s%s-%s-%d", fileName_.c_str(), sub->mediumName(), sub->codecName(),
                  ++fileCounter);
    const bool audio = std::strcmp(sub->mediumName(), "audio") == 0;
    const bool video = std::strcmp(sub->mediumName(), "video") == 0;
    FileSink* sink = nullptr;
    if (audio && (std::strcmp(sub->codecName(), "AMR") == 0 || std::strcmp(sub->codecName(), "AMR-WB") == 0)) {
      sink = AMRAudioFileSink::createNew(env_, name, kFileSinkBufferSize, kOneFilePerFrame);
    } else if (video && std::strcmp(sub->codecName(), "H264") == 0) {
      sink = H264VideoFileSink::createNew(env_, name, sub->fmtp_spropparametersets(), kFileSinkBufferSize,
                                          kOneFilePerFrame);
    } else {
      sink = FileSink::createNew(env_, name, kFileSinkBufferSize, kOneFilePerFrame);
    }
    sub->sink = sink;
    if (sink == nullptr) {
      env_ << "Failed to create FileSink for \"" << name << "\": " << env_.getResultMsg() << "\n";
      continue;
    }
    env_ << "Created output file: \"" << name << "\"\n";
    if (video && std::strcmp(sub->codecName(), "MP4V-ES") == 0 && sub->fmtp_config() != nullptr) {
      // A decoder needs the stream's configuration before the first frame.
      unsigned size = 0;
      unsigned char* config = parseGeneralConfigStr(sub->fmtp_config(), size);
      timeval now;
      gettimeofday(&now, nullptr);
      if (config != nullptr) sink->addData(config, size, now);
      delete[] config;
    }
    sink->startPlaying(*sub->readSource(), subsessionAfterPlaying, sub);
    if (sub->rtcpInstance() != nullptr) sub->rtcpInstance()->setByeHandler(subsessionByeHandler, sub);
    madeProgress_ = true;
  }
  if (!madeProgress_) {
    shutdown();
    return;
  }
  startPlayingSession();
}

void ReceiverSession::startPlayingSession() {
  if (duration_ == 0 && scale_ > 0) duration_ = std::max(0.0, session_->playEndTime() - initialSeekTime_);
  const double end = duration_ > 0 ? duration_ + initialSeekTime_ : -1.0;
  client_->sendPlayCommand(*session_, continueAfterPlay, initialSeekTime_, end, scale_, authenticator_.get());
}

void ReceiverSession::continueAfterPlay(RTSPClient* client, int resultCode, char* resultString) {
  ResultString result{resultString};
  static_cast<Client*>(client)->owner->playAnswered(resultCode, resultString);
}

void ReceiverSession::playAnswered(int resultCode, char* resultString) {
  if (resultCode != 0) {
    env_ << "Failed to start playing session: " << resultString << "\n";
    shutdown();
    return;
  }
  env_ << "Started playing session\n";
  beginQosMeasurement();
  if (duration_ > 0) {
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
  arrivalCheckTask_ = nullptr;
  if (!kNotifyOnPacketArrival || !session_) return;
  MediaSubsessionIterator it(*session_);
  while (MediaSubsession* sub = it.next()) {
    RTPSource* rtp = sub->rtpSource();
    if (rtp != nullptr && rtp->receptionStatsDB().totNumPacketsReceived() > 0) {
      timeval now;
      gettimeofday(&now, nullptr);
      char stamp[100];
      std::snprintf(stamp, sizeof stamp, "%ld%03ld", long(now.tv_sec), long(now.tv_usec / 1000));
      env_ << "D" << "ata packets have begun arriving [" << stamp << "]\a\n";
      return;
    }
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
  Medium::close(subsession.sink);
  subsession.sink = nullptr;
  MediaSubsessionIterator it(*session_);
  while (MediaSubsession* sub = it.next())
    if (sub->sink != nullptr) return;  // others still receive
  shutdown();
}

void ReceiverSession::unscheduleTasks() {
  TaskScheduler& scheduler = env_.taskScheduler();
  scheduler.unscheduleDelayedTask(sessionTimerTask_);
  scheduler.unscheduleDelayedTask(arrivalCheckTask_);
  scheduler.unscheduleDelayedTask(interPacketGapCheckTask_);
  scheduler.unscheduleDelayedTask(qosMeasurementTask_);
}

void ReceiverSession::closeSinks() {
  if (!session_) return;
  MediaSubsessionIterator it(*session_);
  while (MediaSubsession* sub = it.next()) {
    if (sub->rtcpInstance() != nullptr) sub->rtcpInstance()->setByeHandler(nullptr, nullptr);
    Medium::close(sub->sink);
    sub->sink = nullptr;
  }
}

void ReceiverSession::shutdown() {
  unscheduleTasks();
  statistics_.print(env_, session_.get());
  if (session_ && client_) client_->sendTeardownCommand(*session_, nullptr, authenticator_.get());
  closeSinks();
  setupIterator_.reset();
  session_.reset();
  authenticator_.reset();
  client_.reset();
  statistics_.clear();
  if (onShutDown_) onShutDown_();
}

}  // namespace gw::rtsp
