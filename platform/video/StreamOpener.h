#pragma once
// Opening a stream is the one step of the video worker that talks to the camera before any
// packet flows; it sits behind this interface so tests can stand in for a camera that hangs.
#include <memory>
#include <string>

#include "platform/video/FfmpegHandles.h"
#include "platform/video/StreamSource.h"

namespace gw {

class StreamOpener {
 public:
  virtual ~StreamOpener() = default;

  // Opens `url` and reads enough of it to know its streams. Every blocking step polls
  // `interrupt`, so a stop or a deadline ends it. Returns null on failure (and logs why,
  // without credentials). Called on the movie's worker thread.
  virtual ff::FormatContextPtr open(const std::string& url, const AVIOInterruptCB& interrupt) = 0;

  // The same as a source of packets; by default the context open() returns.
  virtual std::unique_ptr<StreamSource> openSource(const std::string& url,
                                                   const AVIOInterruptCB& interrupt);

  // libavformat with the low-delay options of StreamOpener.cpp. RTSP media come interleaved
  // on the RTSP connection ("tcp", the default) or as RTP over UDP ("udp").
  static std::shared_ptr<StreamOpener> ffmpeg(const std::string& rtspTransport = "tcp");

  // What the program uses: rtsp:// cameras through the RTP receiver (GstRtspSource), which
  // hands every picture on with its last packet instead of one frame interval later; files,
  // other addresses and any stream the receiver cannot play through ffmpeg(rtspTransport).
  static std::shared_ptr<StreamOpener> lowLatency(const std::string& rtspTransport = "tcp");
};

}  // namespace gw
