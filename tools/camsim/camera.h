// One simulated camera: a TCP port that answers RTSP (the live presentation) and HTTP (motion
// events, a page), and the switches the control port turns. Everything runs on the main
// thread; the media pipelines stream on GStreamer's threads and share nothing with it but
// the settings they were built from.
#pragma once

#include <gst/rtsp-server/rtsp-server.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "glib_handles.h"
#include "http_endpoint.h"
#include "media_factory.h"
#include "port_listener.h"

namespace gw::camsim {

inline constexpr const char* kDefaultStreamPath = "/live_mpeg4.sdp";

// Whether RTSP demands the camera's credentials, and how it challenges.
enum class RtspAuth { Off, Basic, Digest };

struct CameraConfig {
  int index = 1;  // 1 ... N
  std::string host = "127.0.0.1";
  int port = 0;
  std::string user;
  std::string password;
  RtspAuth rtspAuth = RtspAuth::Off;
  // The presentation's address after host and port, with a query if the camera's has one
  // ("/cam/realmonitor?channel=1"); the query is not needed to reach it.
  std::string streamPath = kDefaultStreamPath;
  MediaSettings media;    // media.cameraName is the camera's name
  // A second presentation beside the first, the camera's sub stream; none when empty.
  std::string subStreamPath;
  MediaSettings subMedia;
  bool hasSubStream() const { return !subStreamPath.empty(); }
};

class Camera {
 public:
  static std::unique_ptr<Camera> open(const CameraConfig& config, PortListener::OpenError* error,
                                      std::string* message);
  ~Camera();

  const CameraConfig& config() const { return config_; }
  // Where the presentation is mounted: streamPath without its query.
  std::string mountPath() const { return withoutQuery(config_.streamPath); }
  std::string subMountPath() const { return withoutQuery(config_.subStreamPath); }
  int port() const { return listener_->port(); }

  // Motion now: a motion event on every event stream (their number is returned), the object
  // crosses the picture, and whoever watches (the ONVIF events) is told.
  std::size_t triggerMotion();
  void addMotionObserver(std::function<void()> observer) { motionObservers_.push_back(std::move(observer)); }
  SceneControl& scene() { return *config_.media.scene.control; }
  // More of the camera's state for the control port's clients answer: JSON members, each
  // with its leading comma (the ONVIF events).
  void setStatusExtra(std::function<std::string()> extra) { statusExtra_ = std::move(extra); }
  std::string statusExtra() const { return statusExtra_ ? statusExtra_() : std::string(); }
  // Sends a motion event every periodMs milliseconds; 0 stops.
  void setMotionPeriod(int periodMs);
  // Ends every RTSP session and answers new RTSP requests with 404 until startStream.
  void stopStream();
  void startStream();
  bool streaming() const { return streaming_; }
  void setArmBehaviour(const ArmBehaviour& behaviour) { http_.setArmBehaviour(behaviour); }
  // Closes every connection of the camera, RTSP and HTTP; new ones are served as before.
  void dropConnections();
  std::size_t rtspClientCount() const;
  // RTSP clients with a session of the presentation mounted at `mount` (main or sub).
  std::size_t rtspClientCount(const std::string& mount) const;
  std::size_t httpConnectionCount() const { return http_.connectionCount(); }
  std::size_t armStreamCount() { return http_.streamCount(); }

 private:
  explicit Camera(const CameraConfig& config);
  static std::string withoutQuery(const std::string& path) { return path.substr(0, path.find('?')); }
  void acceptRtsp(GObjectPtr<GSocket> socket, std::string received);
  void closeRtspClients();

  CameraConfig config_;
  GObjectPtr<GstRTSPServer> server_;
  GObjectPtr<GstRTSPMountPoints> mounts_;
  GObjectPtr<GstRTSPMediaFactory> factory_;  // kept so that it can be mounted again
  GObjectPtr<GstRTSPMediaFactory> subFactory_;  // the sub stream's, if any
  HttpEndpoint http_;
  std::unique_ptr<PortListener> listener_;
  SourceHandle motionTimer_;
  std::vector<std::function<void()>> motionObservers_;
  std::function<std::string()> statusExtra_;
  bool streaming_ = false;
};

}  // namespace gw::camsim
