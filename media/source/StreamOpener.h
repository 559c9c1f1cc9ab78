#pragma once
// Opening a stream is the one step of the video worker that talks to the camera before any
// packet flows; it sits behind this interface so tests can stand in for a camera that hangs,
// and so another source of packets can take the same configuration.
#include <functional>
#include <memory>
#include <string>

#include "media/FfmpegHandles.h"
#include "media/source/OpenError.h"
#include "media/source/StreamSource.h"

namespace gw {

// How a stream is asked for, kept beside its address and never in it. An opener hands the
// credentials only to the camera at that address, only when it asks for them (401), and never
// writes them to a log.
struct StreamAccess {
  enum class Transport {
    PreferTcp,  // RTP interleaved on the RTSP connection; RTP over UDP when the camera refuses
    Tcp,        // interleaved only
    Udp,        // RTP over UDP only
  };
  std::string userName;
  std::string password;  // a secret
  Transport transport = Transport::PreferTcp;

  bool hasCredentials() const { return !userName.empty() && !password.empty(); }
};

// What an opener hands back: a source of packets, or why there is none.
struct Opened {
  std::unique_ptr<StreamSource> source;  // null when it did not open
  OpenError error;                       // kind None when `source` is set
};

class StreamOpener {
 public:
  virtual ~StreamOpener() = default;

  // Opens `url` (which carries no user information) and reads enough of it to know its
  // streams. Every blocking step polls `interrupt`, so a stop or a deadline ends it. A failure
  // is logged once, without credentials; an interrupted open is not (an Other error, which the
  // caller, who knows why it interrupted, reports). Called on the movie's worker thread.
  virtual Opened open(const std::string& url, const StreamAccess& access, const AVIOInterruptCB& interrupt) = 0;

  // Whether this opener can tell that the camera at `url` takes connections again
  // (portAnswers), which the movie asks during the pause before its next attempt. Those that
  // cannot (a file, a test's stand-in) have their pauses waited out whole.
  virtual bool probesPort(const std::string& /*url*/) const { return false; }
  // A cheap look that connects to the camera's port and sends nothing (media/source/PortProbe.h);
  // worker thread, ends early once `stop()` is true.
  virtual bool portAnswers(const std::string& /*url*/, const std::function<bool()>& /*stop*/) { return false; }

  // libavformat with the low-delay options and bounds of StreamOpener.cpp.
  static std::shared_ptr<StreamOpener> ffmpeg();

  // The route every movie takes unless a test hands in another: rtsp:// cameras through
  // LIVE555 (media/source/live), which hands every picture on with its last packet; files,
  // other schemes and any stream LIVE555 cannot depacketize here through ffmpeg(). Chosen here
  // and nowhere else (media/source/Route.cpp).
  static std::shared_ptr<StreamOpener> route();
};

}  // namespace gw
