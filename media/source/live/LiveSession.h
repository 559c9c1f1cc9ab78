#pragma once
// The loop's side of one live RTSP source: OPTIONS, DESCRIBE, a SETUP for the first picture
// stream and the first sound stream with a depacketizer here, a sink for each, PLAY, a
// keep-alive, and TEARDOWN when it goes. Outcomes and packets go into the exchange.
//
// Every member is used on the thread of the camera's loop (CameraLoop, the movie's worker),
// where the session is made, started and deleted.
#include <liveMedia.hh>

#include <memory>
#include <string>
#include <vector>

#include "media/source/StreamOpener.h"
#include "media/source/live/LiveExchange.h"
#include "media/source/live/InterleavedReader.h"
#include "media/source/live/Live555Handles.h"
#include "media/source/live/LiveRtspClient.h"
#include "media/source/live/TransportChoice.h"
#include "media/source/live/UnaskedData.h"

namespace gw::live {

class LiveSession final : public LiveRtspClient::Owner {
 public:
  LiveSession(UsageEnvironment& env, std::string url, StreamAccess access, std::shared_ptr<LiveExchange> exchange);
  ~LiveSession();
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  void start();

 private:
  void redirectRefused() override;

  static void afterOptions(RTSPClient* client, int code, char* text);
  static void afterDescribe(RTSPClient* client, int code, char* text);
  static void afterSetup(RTSPClient* client, int code, char* text);
  static void afterPlay(RTSPClient* client, int code, char* text);
  static void afterKeepAlive(RTSPClient* client, int code, char* text);
  static void keepAliveTask(void* self);
  static void streamEnded(void* self);
  static void checkConnection(void* self);

  void described(int code, const char* text);
  void setupNext();
  void setupAnswered(int code, const char* text);
  void play();
  void playAnswered(int code, const char* text);
  void scheduleKeepAlive();
  // Ends the session with a failure the worker reports; `code` is the camera's answer, if any.
  // A kind other than Other is the step's own word; else the code tells.
  void fail(const char* step, int code, const char* text, OpenError::Kind kind = OpenError::Kind::Other);
  Authenticator* authenticator();

  UsageEnvironment& env_;
  const std::string url_;
  const StreamAccess access_;
  const std::shared_ptr<LiveExchange> exchange_;
  MediumPtr<LiveRtspClient> client_;
  MediumPtr<MediaSession> session_;
  std::vector<MediaSubsession*> streams_;  // those to set up, the picture's first
  std::size_t setupIndex_ = 0;
  std::size_t setUp_ = 0;
  TransportChoice transport_;
  bool playing_ = false;
  bool done_ = false;  // failed or ended: nothing more is sent but the TEARDOWN
  bool answered_ = false;  // the camera answered a request (whatever it said)
  TaskToken keepAlive_ = nullptr;
  TaskToken connectionCheck_ = nullptr;
  std::unique_ptr<InterleavedReader> reader_;  // over TCP, once playing
  UnaskedData unasked_;                         // over TCP, once playing
};

}  // namespace gw::live
