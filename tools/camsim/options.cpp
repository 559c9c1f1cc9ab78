#include "options.h"

#include <memory>

#include "glib_handles.h"

namespace gridwatch::camsim {

namespace {

struct OptionContextDeleter {
  void operator()(GOptionContext* c) const { g_option_context_free(c); }
};

bool inRange(int value, int low, int high, const char* what, std::string& error) {
  if (value >= low && value <= high) return true;
  error = std::string(what) + " must be between " + std::to_string(low) + " and " +
          std::to_string(high);
  return false;
}

std::string taken(gchar*& text, const std::string& fallback) {
  if (!text) return fallback;
  std::string value = text;
  g_free(text);
  text = nullptr;
  return value;
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& options, std::vector<GOptionGroup*> extraGroups,
                  std::string& error) {
  gchar* host = nullptr;
  gchar* user = nullptr;
  gchar* password = nullptr;
  gchar* codec = nullptr;
  gchar* pattern = nullptr;
  gchar* prefix = nullptr;
  gboolean rtspAuth = options.rtspAuth;
  GOptionEntry entries[] = {
      {"cameras", 'n', 0, G_OPTION_ARG_INT, &options.cameras, "Number of cameras (default 1)", "N"},
      {"host", 0, 0, G_OPTION_ARG_STRING, &host, "Address to listen on (default 127.0.0.1)", "ADDR"},
      {"base-port", 'p', 0, G_OPTION_ARG_INT, &options.basePort,
       "Port of camera 1; camera k listens on P + k - 1 (default 8554)", "P"},
      {"user", 0, 0, G_OPTION_ARG_STRING, &user, "User name (default admin)", "U"},
      {"password", 0, 0, G_OPTION_ARG_STRING, &password, "Password (default admin)", "W"},
      {"rtsp-auth", 0, 0, G_OPTION_ARG_NONE, &rtspAuth,
       "Demand the credentials on RTSP as well (Basic)", nullptr},
      {"width", 0, 0, G_OPTION_ARG_INT, &options.width, "Picture width (default 640)", "W"},
      {"height", 0, 0, G_OPTION_ARG_INT, &options.height, "Picture height (default 480)", "H"},
      {"fps", 0, 0, G_OPTION_ARG_INT, &options.fps, "Frames per second (default 25)", "F"},
      {"bitrate", 0, 0, G_OPTION_ARG_INT, &options.bitrateKbps,
       "Video bit rate in kbit/s (default 1000)", "KBPS"},
      {"codec", 0, 0, G_OPTION_ARG_STRING, &codec, "mpeg4 (default) or h264", "CODEC"},
      {"pattern", 0, 0, G_OPTION_ARG_STRING, &pattern,
       "Background: a videotestsrc pattern such as smpte (default solid-color, a colour per camera)", "NAME"},
      {"name-prefix", 0, 0, G_OPTION_ARG_STRING, &prefix,
       "Camera k is called \"PREFIX k\" (default Camera)", "PREFIX"},
      {"control-port", 0, 0, G_OPTION_ARG_INT, &options.controlPort,
       "Serve the control interface on 127.0.0.1:C (0: any free port)", "C"},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};

  std::unique_ptr<GOptionContext, OptionContextDeleter> context(
      g_option_context_new("- simulated network cameras (RTSP and HTTP on one port each)"));
  g_option_context_add_main_entries(context.get(), entries, nullptr);
  for (GOptionGroup* group : extraGroups) g_option_context_add_group(context.get(), group);
  GError* gerror = nullptr;
  const bool parsed = g_option_context_parse(context.get(), &argc, &argv, &gerror);
  options.host = taken(host, options.host);
  options.user = taken(user, options.user);
  options.password = taken(password, options.password);
  const std::string codecName = taken(codec, "mpeg4");
  options.pattern = taken(pattern, options.pattern);
  options.namePrefix = taken(prefix, options.namePrefix);
  options.rtspAuth = rtspAuth;
  if (!parsed) {
    error = gerror->message;
    g_error_free(gerror);
    return false;
  }
  if (argc > 1) {
    error = std::string("unexpected argument: ") + argv[1];
    return false;
  }
  if (codecName == "mpeg4") {
    options.codec = VideoCodec::Mpeg4;
  } else if (codecName == "h264") {
    options.codec = VideoCodec::H264;
  } else {
    error = "--codec must be mpeg4 or h264";
    return false;
  }
  return inRange(options.cameras, 1, 64, "--cameras", error) &&
         inRange(options.basePort, 1, 65535 - options.cameras + 1, "--base-port", error) &&
         inRange(options.width, 64, 4096, "--width", error) &&
         inRange(options.height, 48, 4096, "--height", error) &&
         inRange(options.fps, 1, 60, "--fps", error) &&
         inRange(options.bitrateKbps, 50, 50000, "--bitrate", error) &&
         inRange(options.controlPort, -1, 65535, "--control-port", error);
}

}  // namespace gridwatch::camsim
