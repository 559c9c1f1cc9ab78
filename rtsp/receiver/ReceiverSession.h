#pragma once
// One receiving run over LIVE555: OPTIONS, DESCRIBE, the subsession receivers, one SETUP per
// subsession, a file sink per subsession, PLAY, the packet-arrival check and the statistics
// measurement, and the shutdown that prints the statistics and tears everything down.
// RTP over UDP first; a camera that will not serve it (TransportChoice: a 461 to any SETUP, any
// other failure of the first) or sends nothing over UDP within a few seconds of PLAY is set up
// once more with RTP over the RTSP connection: the same track on the same connection while
// nothing is set up yet, otherwise the whole session again from the start. The log-in and the
// guard on redirects are LiveRtspClient's.
//
// Every member is used on the thread that runs the scheduler's event loop, and only there.
#include "media/source/OpenError.h"
#include "media/source/live/Live555Handles.h"
#include "media/source/live/LiveRtspClient.h"
#include "media/source/live/TransportChoice.h"
#include "rtsp/receiver/ReceptionStatistics.h"
#include "rtsp/receiver/TimedTrackSink.h"
#include "rtsp/receiver/TrackJoin.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gw::rtsp {

class ReceiverSession final : public live::LiveRtspClient::Owner {
 public:
  // `url` may carry a user name and password; they are handed to LIVE555 as an authenticator
  // and never shown. `onShutDown` runs after every shutdown, with why the run did not get to
  // play (kind None when it played, or was shut down by a stop before it could).
  ReceiverSession(UsageEnvironment& env, const std::string& url, std::string fileName,
                  std::function<void(const OpenError& openError)> onShutDown);
  ~ReceiverSession();
  ReceiverSession(const ReceiverSession&) = delete;
  ReceiverSession& operator=(const ReceiverSession&) = delete;

  // Creates the RTSP client and sends OPTIONS; the rest follows from the event loop.
  void start();
  // Cancels the scheduled tasks, prints the statistics, sends TEARDOWN when there is a
  // session, and closes the sinks, the session, the authenticator and the client.
  void shutdown();
  // Whether there is anything to shut down (a client or a session).
  bool active() const { return client_ != nullptr || session_ != nullptr; }
  // The files of the last run, with what they received; kept after the shutdown.
  const std::vector<WrittenTrack>& writtenTracks() const { return tracks_; }

 private:
  static void continueAfterOptions(RTSPClient* client, int resultCode, char* resultString);
  static void continueAfterDescribe(RTSPClient* client, int resultCode, char* resultString);
  static void continueAfterSetup(RTSPClient* client, int resultCode, char* resultString);
  static void continueAfterPlay(RTSPClient* client, int resultCode, char* resultString);
  static void subsessionAfterPlaying(void* subsession);
  static void subsessionByeHandler(void* subsession);
  static void sessionTimerHandler(void* self);
  static void checkForPacketArrival(void* self);
  static void periodicQosMeasurement(void* self);
  static void restartOverTcpTask(void* self);

  void describeAnswered(int resultCode, char* sdp);
  void setupStreams();
  void setupAnswered(int resultCode, char* resultString);
  void createSinks();
  void startPlayingSession();
  void playAnswered(int resultCode, char* resultString);
  void subsessionEnded(MediaSubsession& subsession);
  void packetArrivalCheck();
  void beginQosMeasurement();
  void scheduleNextQosMeasurement();
  void unscheduleTasks();
  void closeSinks();
  void noteReceivedPackets();
  void noteTimedOutcomes();
  // Ends this run without the shutdown's statistics and callback, removes the files it created
  // that hold nothing, and starts again with RTP over TCP (once per session).
  void restartOverTcp();
  // Ends a run that did not get to play, with why.
  void openFailed(OpenError error);
  void redirectRefused() override { redirectRefused_ = true; }

  UsageEnvironment& env_;
  std::string url_;       // without credentials
  std::string fileName_;  // prefix of the output file names
  std::function<void(const OpenError&)> onShutDown_;
  OpenError openError_;    // why this run did not get to play, for the shutdown's callback
  bool answered_ = false;  // the camera answered a request of this run (whatever it said)
  bool redirectRefused_ = false;  // a request of this run was not sent to a redirect's address
  std::string userName_;  // the log-in, handed to every client of the session
  std::string password_;
  live::MediumPtr<live::LiveRtspClient> client_;
  live::MediumPtr<MediaSession> session_;
  std::unique_ptr<MediaSubsessionIterator> setupIterator_;
  MediaSubsession* subsession_ = nullptr;  // the one being set up
  bool madeProgress_ = false;
  timeval startTime_{};
  timeval playTime_{};
  live::TransportChoice transport_{live::TransportOrder::UdpThenTcp};
  std::vector<WrittenTrack> tracks_;
  std::vector<MediaSubsession*> trackSubsessions_;  // parallel to tracks_ while the session lives
  std::vector<std::shared_ptr<const TimedTrackOutcome>> timedOutcomes_;  // parallel to tracks_ until shutdown
  SessionOrigin origin_;
  int firstFileNumber_ = 0;                          // the counter before this run's files

  TaskToken sessionTimerTask_ = nullptr;
  TaskToken arrivalCheckTask_ = nullptr;
  TaskToken interPacketGapCheckTask_ = nullptr;  // the gap check is off; never scheduled
  TaskToken qosMeasurementTask_ = nullptr;
  TaskToken restartTask_ = nullptr;
  ReceptionStatistics statistics_;
  int64_t nextQosMeasurementUs_ = 0;

  // Options of a run. The ones a camera stream needs are fixed; see the .cpp for the rest.
  double duration_ = 0;
  double durationSlop_ = 0;
  double initialSeekTime_ = 0;
  float scale_ = 1.0f;
};

}  // namespace gw::rtsp
