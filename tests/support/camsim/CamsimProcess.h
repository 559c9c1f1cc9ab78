// Test support: runs gridwatch-camsim as a child process with N cameras on free loopback
// ports and steers it through its control port. No Qt; plain POSIX.
//
//   gw::test::CamsimProcess cams({.cameras = 2});
//   ASSERT_TRUE(cams.ready()) << cams.error();
//   std::string url = cams.rtspUrl(1);            // rtsp://127.0.0.1:P/live_mpeg4.sdp
//   cams.triggerMotion(1);                         // a byte 1 on camera 1's /stream.arm streams
//
// The kind of stream every camera of the process serves is chosen by the options; give them
// in the order they are declared (designated initialisers):
//
//   CamsimProcess h264({.codec = "h264", .audio = "aac", .gop = 50});
//   CamsimProcess fullHd({.width = 1920, .height = 1080, .fps = 30, .codec = "h264"});
//   CamsimProcess locked({.user = "joe", .password = "p@ss:w/rd% x", .rtspAuth = true,
//                         .digestAuth = true});
//   CamsimProcess relay({.transport = "udp", .path = "cam/1/main"});
//   locked.rtspUrl(1, true);    // rtsp://joe:p%40ss%3Aw%2Frd%25%20x@127.0.0.1:P/live_mpeg4.sdp
//
// A value the simulator does not know leaves ready() false, the reason in error(). The
// password reaches the simulator in a file (mode 0600, removed once it is ready), never on its
// command line.
//
// The destructor ends the process by its pid: SIGTERM, then SIGKILL after a bounded wait.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gw::test {

struct CamsimOptions {
  int cameras = 1;
  std::string user = "admin";
  std::string password = "admin";
  bool rtspAuth = false;    // cameras demand the credentials on RTSP too
  bool digestAuth = false;  // with rtspAuth: challenge with Digest instead of Basic
  int width = 640;          // up to 1920 x 1080
  int height = 480;
  int fps = 25;
  std::string codec = "mpeg4";          // video: mpeg4, h264, h265, mjpeg, none (sound only)
  std::string audio = "amr";            // audio: amr, aac, pcmu, pcma, opus, none
  std::string transport = "both";       // RTP transports: both, tcp, udp (the other gets 461)
  int gop = 0;                          // frames between key frames; 0: one second's worth
  std::string path = "live_mpeg4.sdp";  // stream path after "host:port/", a query allowed
  // A sub stream beside the main one at "sub" ("640x360", as --sub-size); none when empty. Its
  // codec and audio: the main stream's unless given.
  std::string subSize{};
  std::string subCodec{};
  std::string subAudio{};
  std::vector<std::string> extraArgs{};  // passed on as they are
  std::chrono::milliseconds readyTimeout{30000};
  // Empty: $GRIDWATCH_CAMSIM if set, else the simulator built with the tests.
  std::string program{};
  // 0: a free block of ports picked at random; else these ports (a simulator started again
  // where the last one was, to stand for a camera that rebooted).
  int basePort = 0;
};

struct CamsimClients {
  int rtsp = 0;  // RTSP connections
  int http = 0;  // open HTTP connections, event streams included
  int arm = 0;   // open /stream.arm event streams
  int main = 0;  // with a sub stream: RTSP connections playing the main stream
  int sub = 0;   // ... and the sub stream
  bool streaming = true;
  // The ONVIF event service (with --onvif): pull-point subscriptions alive, made, renewed.
  int onvifSubscriptions = 0;
  int onvifCreated = 0;
  int onvifRenewals = 0;
  int onvifPulls = 0;
};

class CamsimProcess {
 public:
  explicit CamsimProcess(CamsimOptions options = {});
  ~CamsimProcess();
  CamsimProcess(const CamsimProcess&) = delete;
  CamsimProcess& operator=(const CamsimProcess&) = delete;

  // True once every camera and the control port have reported ready.
  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }
  const CamsimOptions& options() const { return options_; }

  std::string host() const { return "127.0.0.1"; }
  int port(int camera) const;  // camera 1 ... N
  int controlPort() const { return controlPort_; }
  std::string cameraName(int camera) const;  // "Camera k"
  // "rtsp://[user:password@]127.0.0.1:P/<path>[?tcp]", user and password percent-encoded
  std::string rtspUrl(int camera, bool withCredentials = false, bool tcpSuffix = false) const;
  // "rtsp://[user:password@]127.0.0.1:P/sub": the sub stream, with options.subSize
  std::string subRtspUrl(int camera, bool withCredentials = false) const;
  // "http://[user:password@]127.0.0.1:P/stream.arm"
  std::string armUrl(int camera, bool withCredentials = true) const;

  // Control calls; each returns false when the control port did not answer 200.
  bool triggerMotion(int camera, int* streamsReached = nullptr);
  bool setMotionPeriod(int camera, int periodMs);  // 0 stops
  bool stopStream(int camera);
  bool startStream(int camera);
  // How /stream.arm answers: status (200 streams), close the body after closeAfter bytes,
  // or never answer (hang). Call with no arguments to restore the normal behaviour.
  bool setArm(int camera, int status = 200, std::optional<int> closeAfter = std::nullopt,
              bool hang = false);
  bool dropConnections(int camera);
  std::optional<CamsimClients> clients(int camera);
  // Polls clients(camera) until `done` holds or the timeout passes.
  bool waitForClients(int camera, const std::function<bool(const CamsimClients&)>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // One request to the control port; the body of the answer, or nullopt when none came.
  std::optional<std::string> control(const std::string& method, const std::string& path,
                                     int* status = nullptr);

  // Ends the process: SIGTERM, then SIGKILL once `grace` has passed. Returns the wait status
  // (as from waitpid), or -1 when there was no process.
  int terminate(std::chrono::milliseconds grace = std::chrono::seconds(5));

 private:
  enum class Start { Ready, PortTaken, Failed };
  Start startOnce(int basePort);
  bool readReadyLines();

  CamsimOptions options_;
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  std::string passwordFile_;  // while the simulator starts
  std::vector<int> ports_;
  int controlPort_ = 0;
  bool ready_ = false;
  std::string error_;
};

}  // namespace gw::test
