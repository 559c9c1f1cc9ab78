// gridwatch-camsim: simulated network cameras for the tests, the benchmarks and the demo.
// Each camera answers RTSP and HTTP on one TCP port; README.md describes what it serves.
#include <glib-unix.h>
#include <gst/gst.h>

#include <clocale>
#include <csignal>
#include <cstdio>

#include "camsim/CamsimNdcp.h"
#include "camsim/CamsimOnvif.h"
#include "options.h"
#include "simulator.h"

using namespace gw::camsim;

namespace {

// How ONVIF profiles name a codec.
const char* onvifEncoding(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::H264: return "H264";
    case VideoCodec::H265: return "H265";
    case VideoCodec::Mjpeg: return "JPEG";
    case VideoCodec::Mpeg4: return "MPEG4";
    case VideoCodec::None: break;
  }
  return "MPEG4";
}

gboolean quitLoop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  // GLib converts text options (a password) from the locale's character set; without a locale
  // that is ASCII, and "pässwörd" fails with "Invalid byte sequence". The environment's
  // character set, or UTF-8 where it names none (C, POSIX): what scripts and tests hand over.
  // Only LC_CTYPE: numbers stay formatted as before.
  std::setlocale(LC_CTYPE, "");
  if (!g_get_charset(nullptr)) std::setlocale(LC_CTYPE, "C.UTF-8");
  gst_init(nullptr, nullptr);
  Options options;
  std::string error;
  // Modules with options of their own add their GOptionGroup here.
  gw::camsim::CamsimNdcpOptions ndcpOptions;
  gw::camsim::CamsimOnvifOptions onvifOptions;
  if (!parseOptions(argc, argv, options,
                    {gw::camsim::CamsimNdcpOptionGroup(&ndcpOptions), gw::camsim::CamsimOnvifOptionGroup(&onvifOptions)},
                    error)) {
    std::fprintf(stderr, "gridwatch-camsim: %s (see --help)\n", error.c_str());
    return kExitUsage;
  }
  if (!isKnownPattern(options.pattern)) {
    std::fprintf(stderr, "gridwatch-camsim: unknown --pattern %s\n", options.pattern.c_str());
    return kExitUsage;
  }
  // A client that goes away mid-write must not end the process.
  std::signal(SIGPIPE, SIG_IGN);

  int status = 0;
  {
    auto simulator = Simulator::start(options, &status);
    if (!simulator) return status;
    auto ndcp = gw::camsim::StartCamsimNdcp(ndcpOptions, options.cameras, options.host, options.basePort, options.user,
                                        options.password, options.namePrefix, &error);
    if (ndcpOptions.enabled && !ndcp) {
      std::fprintf(stderr, "gridwatch-camsim: --ndcp: %s\n", error.c_str());
      return kExitFailure;
    }
    gw::camsim::CamsimOnvifStreams streams{options.path, options.width, options.height, onvifEncoding(options.codec)};
    if (options.subWidth > 0) {
      streams.subPath = options.subPath;
      streams.subWidth = options.subWidth;
      streams.subHeight = options.subHeight;
      streams.subEncoding = onvifEncoding(options.subCodec);
    }
    auto onvif = gw::camsim::StartCamsimOnvif(onvifOptions, options.cameras, options.host, options.basePort, options.user,
                                          options.password, options.namePrefix, streams, &error);
    if (onvifOptions.enabled && !onvif) {
      std::fprintf(stderr, "gridwatch-camsim: --onvif: %s\n", error.c_str());
      return kExitFailure;
    }
    // A motion command reaches the camera's ONVIF subscriptions too.
    for (int k = 1; onvif && k <= options.cameras; ++k) {
      Camera& camera = simulator->camera(k);
      gw::camsim::OnvifResponder* responder = onvif.get();
      const std::size_t index = static_cast<std::size_t>(k - 1);
      camera.addMotionObserver([responder, index] { responder->ReportMotion(index); });
      camera.setStatusExtra([responder, index] {
        const gw::camsim::OnvifEventCounts c = responder->EventCounts(index);
        return ",\"onvif_subscriptions\":" + std::to_string(c.subscriptions) + ",\"onvif_created\":" +
               std::to_string(c.created) + ",\"onvif_renewals\":" + std::to_string(c.renewals) +
               ",\"onvif_pulls\":" + std::to_string(c.pulls) + ",\"onvif_waiting_pulls\":" +
               std::to_string(c.waitingPulls);
      });
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    const guint term = g_unix_signal_add(SIGTERM, quitLoop, loop);
    const guint interrupt = g_unix_signal_add(SIGINT, quitLoop, loop);
    simulator->printReadyLines(stdout);
    g_main_loop_run(loop);
    g_source_remove(term);
    g_source_remove(interrupt);
    simulator.reset();
    // Let closing clients and media finish their last main-loop work.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_loop_unref(loop);
  }
  gst_deinit();
  return status;
}
