#pragma once
// Opening a stream is the one step of the video worker that talks to the camera before any
// packet flows; it sits behind this interface so tests can stand in for a camera that hangs,
// and so another source of packets can take the same configuration.
#include <memory>
#include <string>

#include "media/FfmpegHandles.h"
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

// Why an open failed, as far as the user can act on it.
enum class OpenFailure {
  Other,     // opened, stopped, or failed for a reason the user has no better word for
  Refused,   // the camera turned the credentials down (or asked for some and had none)
  NoAnswer,  // nothing answered at the address: connection refused, no route, no RTSP answer
  NotFound,  // the camera's host name has no address
  DescriptionTooLong,  // the camera's SDP is longer than the receiver reads
};

class StreamOpener {
 public:
  virtual ~StreamOpener() = default;

  // Opens `url` (which carries no user information) and reads enough of it to know its
  // streams. Every blocking step polls `interrupt`, so a stop or a deadline ends it. Returns
  // null on failure (and logs why, without credentials), with `failure` saying why; Other when
  // it opened. Called on the movie's worker thread.
  virtual ff::FormatContextPtr open(const std::string& url, const StreamAccess& access,
                                    const AVIOInterruptCB& interrupt, OpenFailure& failure) = 0;

  // The same as a source of packets; by default the context open() returns.
  virtual std::unique_ptr<StreamSource> openSource(const std::string& url,
                                                   const StreamAccess& access,
                                                   const AVIOInterruptCB& interrupt,
                                                   OpenFailure& failure);

  // libavformat with the low-delay options and bounds of StreamOpener.cpp.
  static std::shared_ptr<StreamOpener> ffmpeg();

  // The route every movie takes unless a test hands in another: rtsp:// cameras through
  // LIVE555 (media/source/live), which hands every picture on with its last packet; files,
  // other schemes and any stream LIVE555 cannot depacketize here through ffmpeg(). Chosen here
  // and nowhere else (media/source/Route.cpp).
  static std::shared_ptr<StreamOpener> route();
};

}  // namespace gw
