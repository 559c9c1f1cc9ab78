/*
 * Turns the command line into an Options value and checks it, stopping at the first problem with a
 * message in `error`. GLib's option parser writes numbers straight into Options, while texts land
 * in temporary strings that are copied, freed and then mapped to enums through small name tables.
 * Derived values follow in a fixed order: the main stream's size and rate before the sub stream's,
 * which inherit from them, and range checks on the main stream last. A false result can leave
 * Options partly changed, so callers should use it only after true.
 */
#include "options.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "glib_handles.h"

namespace gw::camsim {

namespace {

// Lets a unique_ptr own the option context, so every return from parseOptions frees it together
// with the option groups added to it.
struct OptionContextDeleter {
  void operator()(GOptionContext* c) const { g_option_context_free(c); }
};

// Both ends are allowed. `error` is written only on failure, so a chain of these joined by && or
// || keeps the message of the check that stopped it.
bool inRange(int value, int low, int high, const char* what, std::string& error) {
  if (value >= low && value <= high) return true;
  error = std::string(what) + " must be between " + std::to_string(low) + " and " +
          std::to_string(high);
  return false;
}

// Moves a string GLib allocated into a std::string and frees it. Null means the option was not
// given and yields the fallback; an option given as empty text stays empty. Setting the pointer to
// null keeps a second call from freeing it again.
std::string taken(gchar*& text, const std::string& fallback) {
  if (!text) return fallback;
  std::string value = text;
  g_free(text);
  text = nullptr;
  return value;
}

// Looks `name` up in a table of (name, value); false when it is not there.
template <typename T, std::size_t N>
bool lookUp(const std::string& name, const std::pair<const char*, T> (&table)[N], T& value) {
  // Names match exactly, including case. On a miss `value` keeps what it held.
  for (const auto& [key, v] : table)
    if (name == key) {
      value = v;
      return true;
    }
  return false;
}

// lookUp with a message for the user: a miss lists the table's names in table order, as in
// "--rtsp-auth must be one of off, basic, digest". A name added to a table is thereby accepted and
// listed at once.
template <typename T, std::size_t N>
bool choose(const std::string& name, const std::pair<const char*, T> (&table)[N], T& value,
            const char* option, std::string& error) {
  if (lookUp(name, table, value)) return true;
  error = std::string(option) + " must be one of";
  for (std::size_t i = 0; i < N; ++i) error += std::string(i ? ", " : " ") + table[i].first;
  return false;
}

constexpr std::pair<const char*, VideoCodec> kCodecs[] = {
    {"mpeg4", VideoCodec::Mpeg4}, {"h264", VideoCodec::H264}, {"h265", VideoCodec::H265},
    {"mjpeg", VideoCodec::Mjpeg}, {"none", VideoCodec::None}};
constexpr std::pair<const char*, AudioCodec> kAudio[] = {
    {"amr", AudioCodec::Amr}, {"aac", AudioCodec::Aac}, {"pcmu", AudioCodec::Pcmu},
    {"pcma", AudioCodec::Pcma}, {"opus", AudioCodec::Opus}, {"none", AudioCodec::None}};
// Read twice: choose maps the final name, and withAuthJoined uses the same names to decide whether
// the word after a bare --rtsp-auth belongs to it.
constexpr std::pair<const char*, RtspAuth> kAuth[] = {
    {"off", RtspAuth::Off}, {"basic", RtspAuth::Basic}, {"digest", RtspAuth::Digest}};
constexpr std::pair<const char*, Transport> kTransports[] = {
    {"both", Transport::Both}, {"tcp", Transport::Tcp}, {"udp", Transport::Udp}};
// The value goes to options.stampAtTop, hence true for top.
constexpr std::pair<const char*, bool> kStampEdges[] = {{"bottom", false}, {"top", true}};

// "--rtsp-auth" alone has always meant Basic; "--rtsp-auth digest" names the scheme. GLib's
// parser cannot take an optional value after a blank, so both are turned into "--rtsp-auth=X".
std::vector<std::string> withAuthJoined(int argc, char** argv) {
  // Copies the arguments, because joining changes both their text and their number. Index 0 is the
  // program name and is skipped.
  std::vector<std::string> args(argv, argv + argc);
  for (std::size_t i = 1; i < args.size(); ++i) {
    // An argument already written as "--rtsp-auth=digest" does not equal the bare name and passes
    // through unchanged.
    if (args[i] != "--rtsp-auth") continue;
    RtspAuth ignored;
    // Only a known scheme is swallowed: "--rtsp-auth digest" becomes "--rtsp-auth=digest", but in
    // "--rtsp-auth --host X" the next word is another option, so the result is "--rtsp-auth=basic"
    // and --host stays in place.
    if (i + 1 < args.size() && lookUp(args[i + 1], kAuth, ignored)) {
      args[i] += "=" + args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i + 1));
    } else {
      args[i] += "=basic";
    }
  }
  return args;
}

// "1920x1080", "1920x1080@30", or one of the usual camera sizes, into width, height and fps
// (kept when the text names no rate).
bool parseSize(const std::string& text, const char* option, int& outWidth, int& outHeight, int& outFps,
               std::string& error) {
  // A named size sets the rate too, so "vga" gives 25 frames per second whatever rate was set
  // before.
  constexpr struct {
    const char* name;
    int width, height, fps;
  } kSizes[] = {{"vga", 640, 480, 25},       {"720p25", 1280, 720, 25}, {"720p30", 1280, 720, 30},
                {"1080p25", 1920, 1080, 25}, {"1080p30", 1920, 1080, 30}};
  for (const auto& size : kSizes)
    if (text == size.name) {
      outWidth = size.width;
      outHeight = size.height;
      outFps = size.fps;
      return true;
    }
  // `fps` starts from the caller's rate and keeps it when the text has no @ part.
  int width = 0, height = 0, fps = outFps, used = 0;
  // Each %n stores how many characters were read so far. "1920x1080" gives 2 fields and used = 9;
  // "1920x1080@30" goes on to 3 fields and used = 12.
  const int fields = std::sscanf(text.c_str(), "%dx%d%n@%d%n", &width, &height, &used, &fps, &used);
  // Comparing `used` with the length refuses leftovers: "1920x1080@" still yields 2 fields, but
  // used is 9 of 10 characters.
  if (fields < 2 || used != static_cast<int>(text.size())) {
    error = std::string(option) + " must be WIDTHxHEIGHT, WIDTHxHEIGHT@FPS, vga, 720p25, 720p30, 1080p25 or 1080p30";
    return false;
  }
  // Results are stored only after the whole text was accepted. Their ranges are not checked here;
  // parseOptions does that for both streams.
  outWidth = width;
  outHeight = height;
  outFps = fps;
  return true;
}

// The password from a file, so that it need not stand on a command line (which every local
// user can read). One line; its line end is not part of it.
bool readPasswordFile(const std::string& path, std::string& password, std::string& error) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* gerror = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &gerror)) {
    error = std::string("--password-file: ") + gerror->message;
    g_error_free(gerror);
    return false;
  }
  // Built with the explicit length, so a zero byte inside the file stays in the text and the check
  // below can find it.
  std::string text(contents, length);
  g_free(contents);
  // At most one line end goes, "\n" before "\r", so "secret\r\n" becomes "secret". A second line
  // end stays and makes the file fail as more than one line.
  if (text.ends_with('\n')) text.pop_back();
  if (text.ends_with('\r')) text.pop_back();
  // The set of forbidden characters needs its length of 3, since it begins with a zero byte and
  // would otherwise be read as empty.
  if (text.empty() || text.find_first_of(std::string("\0\r\n", 3)) != std::string::npos) {
    error = "--password-file must hold one non-empty line";
    return false;
  }
  password = std::move(text);
  return true;
}

// A path of URL-safe segments, optionally with a query of names and values.
bool validPath(std::string& path, const char* option, std::string& error) {
  while (path.starts_with('/')) path.erase(0, 1);
  // Without a query this is npos, and substr then takes the whole path as segments. The
  // 200-character limit covers the query as well.
  const auto query = path.find('?');
  const std::string segments = path.substr(0, query);
  constexpr const char* kSafe =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  bool ok = !segments.empty() && path.size() <= 200 &&
            segments.find_first_not_of(std::string(kSafe) + "/") == std::string::npos &&
            (query == std::string::npos ||
             path.find_first_not_of(std::string(kSafe) + "=&", query + 1) == std::string::npos);
  // Checks segment by segment, refusing empty ones, "." and "..". The <= matters for a trailing
  // slash: for "cam/" the second round starts at 4, equal to the size, finds an empty segment and
  // refuses the path.
  for (std::size_t begin = 0; ok && begin <= segments.size();) {
    const auto end = std::min(segments.find('/', begin), segments.size());
    const std::string segment = segments.substr(begin, end - begin);
    ok = !segment.empty() && segment != "." && segment != "..";
    begin = end + 1;
  }
  if (!ok)
    error = std::string(option) +
            " must be segments of letters, digits and -._~ joined by /, optionally with "
            "a ?query of such names and values joined by = and &";
  return ok;
}

}  // namespace

// Options not given keep the values `options` came in with, or the defaults named below. The
// groups in `extraGroups` pass to the context, which frees them, so the caller must not free them
// or use them afterwards.
bool parseOptions(int argc, char** argv, Options& options, std::vector<GOptionGroup*> extraGroups,
                  std::string& error) {
  // These start as null because taken reads null as "not given".
  gchar* host = nullptr;
  gchar* user = nullptr;
  gchar* password = nullptr;
  gchar* passwordFile = nullptr;
  gchar* codec = nullptr;
  gchar* audio = nullptr;
  gchar* rtspAuth = nullptr;
  gchar* transport = nullptr;
  gchar* path = nullptr;
  gchar* size = nullptr;
  gchar* pattern = nullptr;
  gchar* scene = nullptr;
  gchar* prefix = nullptr;
  gchar* stampAt = nullptr;
  gchar* subSize = nullptr;
  gchar* subCodec = nullptr;
  gchar* subAudio = nullptr;
  gchar* subPath = nullptr;
  // The entries hold addresses of the locals above and of fields in `options`; the parse call
  // writes through them.
  GOptionEntry entries[] = {
      {"cameras", 'n', 0, G_OPTION_ARG_INT, &options.cameras, "Number of cameras (default 1)", "N"},
      {"host", 0, 0, G_OPTION_ARG_STRING, &host, "Address to listen on (default 127.0.0.1)", "ADDR"},
      {"base-port", 'p', 0, G_OPTION_ARG_INT, &options.basePort,
       "Port of camera 1; camera k listens on P + k - 1 (default 8554)", "P"},
      {"user", 0, 0, G_OPTION_ARG_STRING, &user, "User name (default admin)", "U"},
      {"password", 0, 0, G_OPTION_ARG_STRING, &password, "Password (default admin)", "W"},
      {"password-file", 0, 0, G_OPTION_ARG_FILENAME, &passwordFile,
       "Read the password from the first line of F instead", "F"},
      {"rtsp-auth", 0, 0, G_OPTION_ARG_STRING, &rtspAuth,
       "Demand the credentials on RTSP as well: basic (also when given alone) or digest", "[SCHEME]"},
      {"transport", 0, 0, G_OPTION_ARG_STRING, &transport,
       "RTP transports served: both (default), tcp or udp; the other is refused with 461", "T"},
      {"path", 0, 0, G_OPTION_ARG_STRING, &path,
       "Stream path after host:port/ (default live_mpeg4.sdp), e.g. cam/1/main", "P"},
      {"width", 0, 0, G_OPTION_ARG_INT, &options.width, "Picture width (default 640)", "W"},
      {"height", 0, 0, G_OPTION_ARG_INT, &options.height, "Picture height (default 480)", "H"},
      {"fps", 0, 0, G_OPTION_ARG_INT, &options.fps, "Frames per second (default 25)", "F"},
      {"size", 0, 0, G_OPTION_ARG_STRING, &size,
       "Picture size and rate at once: WxH, WxH@FPS, vga, 720p25, 720p30, 1080p25 or 1080p30", "S"},
      {"bitrate", 0, 0, G_OPTION_ARG_INT, &options.bitrateKbps,
       "Video bit rate in kbit/s (default 1000)", "KBPS"},
      {"codec", 0, 0, G_OPTION_ARG_STRING, &codec, "Video: mpeg4 (default), h264, h265, mjpeg or none (sound only)", "CODEC"},
      {"audio", 0, 0, G_OPTION_ARG_STRING, &audio, "Audio: amr (default), aac, pcmu, pcma, opus or none", "CODEC"},
      {"gop", 0, 0, G_OPTION_ARG_INT, &options.gop,
       "Frames from one key frame to the next (default: one second's worth)", "N"},
      {"bframes", 0, 0, G_OPTION_ARG_INT, &options.bframes,
       "B-frames between reference frames, h264 and h265 only (default 0)", "N"},
      {"end-after", 0, 0, G_OPTION_ARG_INT, &options.endAfterSeconds,
       "End each stream (RTCP BYE) this many seconds after it was set up for its first client (default: never)",
       "S"},
      {"pattern", 0, 0, G_OPTION_ARG_STRING, &pattern,
       "Background: a videotestsrc pattern such as smpte (default solid-color, a colour per camera)", "NAME"},
      {"stamp-at", 0, 0, G_OPTION_ARG_STRING, &stampAt,
       "Edge of the send-timestamp strip: bottom (default) or top (the name and clock then at the bottom)",
       "EDGE"},
      {"scene", 0, 0, G_OPTION_ARG_STRING, &scene,
       "pattern (default: the --pattern background) or still (a fixed yard with sensor noise)", "KIND"},
      {"noise", 0, 0, G_OPTION_ARG_DOUBLE, &options.noise,
       "Sensor noise, standard deviation in luma levels (default 3 with --scene still, else 0)", "SIGMA"},
      {"crossing-ms", 0, 0, G_OPTION_ARG_INT, &options.crossingMs,
       "How long the object takes to cross the picture on a motion command (default 2000)", "MS"},
      {"name-prefix", 0, 0, G_OPTION_ARG_STRING, &prefix,
       "Camera k is called \"PREFIX k\" (default Camera)", "PREFIX"},
      {"control-port", 0, 0, G_OPTION_ARG_INT, &options.controlPort,
       "Serve the control interface on 127.0.0.1:C (0: any free port)", "C"},
      {"sub-size", 0, 0, G_OPTION_ARG_STRING, &subSize,
       "Serve a second, sub stream of this size (WxH, WxH@FPS or a name as --size) beside the main one", "S"},
      {"sub-codec", 0, 0, G_OPTION_ARG_STRING, &subCodec, "The sub stream's video codec (default: --codec)", "CODEC"},
      {"sub-audio", 0, 0, G_OPTION_ARG_STRING, &subAudio, "The sub stream's audio (default: --audio)", "CODEC"},
      {"sub-path", 0, 0, G_OPTION_ARG_STRING, &subPath, "The sub stream's path after host:port/ (default sub)", "P"},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};

  std::unique_ptr<GOptionContext, OptionContextDeleter> context(
      g_option_context_new("- simulated network cameras (RTSP and HTTP on one port each)"));
  g_option_context_add_main_entries(context.get(), entries, nullptr);
  for (GOptionGroup* group : extraGroups) g_option_context_add_group(context.get(), group);
  GError* gerror = nullptr;
  std::vector<std::string> args = withAuthJoined(argc, argv);
  // These pointers lead into the strings of `args`, so `args` must stay alive and unchanged while
  // argValues is in use.
  std::vector<char*> argPointers;
  for (auto& arg : args) argPointers.push_back(arg.data());
  int argCount = static_cast<int>(argPointers.size());
  char** argValues = argPointers.data();
  // GLib removes what it recognised from argValues and lowers argCount. For --help it prints the
  // text and ends the process inside this call.
  const bool parsed = g_option_context_parse(context.get(), &argCount, &argValues, &gerror);
  // All strings are taken before the result is looked at, so they are freed on the failure path
  // too.
  options.host = taken(host, options.host);
  options.user = taken(user, options.user);
  // Has to be read before taken sets the pointer to null. It also tells an empty --password from
  // none at all.
  const bool passwordGiven = password != nullptr;
  options.password = taken(password, options.password);
  const std::string passwordPath = taken(passwordFile, "");
  const std::string codecName = taken(codec, "mpeg4");
  const std::string audioName = taken(audio, "amr");
  const std::string authName = taken(rtspAuth, "off");
  const std::string transportName = taken(transport, "both");
  options.path = taken(path, options.path);
  const std::string sizeText = taken(size, "");
  options.pattern = taken(pattern, options.pattern);
  const std::string sceneName = taken(scene, "pattern");
  options.namePrefix = taken(prefix, options.namePrefix);
  const std::string stampEdge = taken(stampAt, "bottom");
  const std::string subSizeText = taken(subSize, "");
  // The sub stream falls back to the main stream's names, so "--codec h264 --sub-size vga" gives
  // h264 for both.
  const std::string subCodecName = taken(subCodec, codecName);
  const std::string subAudioName = taken(subAudio, audioName);
  options.subPath = taken(subPath, options.subPath);
  if (!parsed) {
    error = gerror->message;
    g_error_free(gerror);
    return false;
  }
  // The program name remains as argument 0; anything beyond it is a word no option claimed.
  if (argCount > 1) {
    error = std::string("unexpected argument: ") + argValues[1];
    return false;
  }
  if (passwordGiven && !passwordPath.empty()) {
    error = "--password and --password-file exclude each other";
    return false;
  }
  if (!passwordPath.empty() && !readPasswordFile(passwordPath, options.password, error)) return false;
  if (sceneName != "pattern" && sceneName != "still") {
    error = "--scene must be pattern or still";
    return false;
  }
  options.stillScene = sceneName == "still";
  // A negative level stands for "not chosen" and is replaced by the scene's default, so this must
  // follow the scene's evaluation.
  if (options.noise < 0) options.noise = options.stillScene ? 3.0 : 0.0;
  if (options.noise > 40) {
    error = "--noise: 0 to 40";
    return false;
  }
  // Stops at the first failure, leaving its message. --size comes last and overwrites --width and
  // --height wherever they stood on the command line; --fps survives when the size names no rate.
  if (!choose(codecName, kCodecs, options.codec, "--codec", error) ||
      !choose(audioName, kAudio, options.audio, "--audio", error) ||
      !choose(authName, kAuth, options.rtspAuth, "--rtsp-auth", error) ||
      !choose(transportName, kTransports, options.transport, "--transport", error) ||
      !choose(stampEdge, kStampEdges, options.stampAtTop, "--stamp-at", error) ||
      !validPath(options.path, "--path", error) ||
      (!sizeText.empty() && !parseSize(sizeText, "--size", options.width, options.height, options.fps, error)))
    return false;
  if (!subSizeText.empty()) {
    // Set before parsing so that "320x240" inherits the main rate, which by now includes one given
    // through --size.
    options.subFps = options.fps;
    if (!parseSize(subSizeText, "--sub-size", options.subWidth, options.subHeight, options.subFps, error) ||
        !choose(subCodecName, kCodecs, options.subCodec, "--sub-codec", error) ||
        !choose(subAudioName, kAudio, options.subAudio, "--sub-audio", error) ||
        !validPath(options.subPath, "--sub-path", error))
      return false;
    // Compares the paths without their queries, after validPath removed leading slashes from both:
    // "cam?ch=1" and "/cam?ch=2" both come down to "cam" and are refused.
    if (options.subPath.substr(0, options.subPath.find('?')) == options.path.substr(0, options.path.find('?'))) {
      error = "--sub-path must differ from --path";
      return false;
    }
    // The sub stream gets the main stream's limits, including the lower one for mjpeg: 255 blocks
    // of 8 make 2040.
    if (!inRange(options.subWidth, 64, 4096, "--sub-size's width", error) ||
        !inRange(options.subHeight, 48, 4096, "--sub-size's height", error) ||
        !inRange(options.subFps, 1, 60, "--sub-size's rate", error) ||
        (options.subCodec == VideoCodec::Mjpeg &&
         (!inRange(options.subWidth, 64, 2040, "--sub-size's width with mjpeg", error) ||
          !inRange(options.subHeight, 48, 2040, "--sub-size's height with mjpeg", error))))
      return false;
  } else if (subCodecName != codecName || subAudioName != audioName || options.subPath != "sub") {
    // Reached when one of the three differs from its fallback. The literal "sub" has to match the
    // initial options.subPath, or runs without any sub option would end here.
    error = "--sub-codec, --sub-audio and --sub-path need --sub-size";
    return false;
  }
  if (options.codec == VideoCodec::None && options.audio == AudioCodec::None) {
    error = "--codec none needs a sound track (--audio other than none)";
    return false;
  }
  // Looks at the sub codec only together with --sub-size, because without it options.subCodec was
  // not set by this function.
  if ((options.codec == VideoCodec::None || options.subCodec == VideoCodec::None) && !subSizeText.empty()) {
    error = "--codec none and --sub-codec none serve no sub stream";
    return false;
  }
  // The camera count is checked first because the port limit is computed from it: 64 cameras allow
  // a base port up to 65472, which puts the last one on 65535. In the B-frame test the comma
  // expression stores the message and then yields false. The control port's range starts at -1,
  // since 0 already asks for any free port.
  return inRange(options.cameras, 1, 64, "--cameras", error) &&
         inRange(options.basePort, 1, 65535 - options.cameras + 1, "--base-port", error) &&
         inRange(options.width, 64, 4096, "--width", error) &&
         inRange(options.height, 48, 4096, "--height", error) &&
         inRange(options.fps, 1, 60, "--fps", error) &&
         inRange(options.gop, 0, 1000, "--gop", error) &&
         inRange(options.bframes, 0, 4, "--bframes", error) &&
         (options.bframes == 0 || options.codec == VideoCodec::H264 || options.codec == VideoCodec::H265 ||
          (error = "--bframes needs --codec h264 or h265", false)) &&
         inRange(options.endAfterSeconds, 0, 86400, "--end-after", error) &&
         // RTP's JPEG header counts the picture in blocks of 8 in one byte each.
         (options.codec != VideoCodec::Mjpeg || (inRange(options.width, 64, 2040, "--width with mjpeg", error) &&
                                                 inRange(options.height, 48, 2040, "--height with mjpeg", error))) &&
         inRange(options.bitrateKbps, 50, 50000, "--bitrate", error) &&
         inRange(options.crossingMs, 100, 60000, "--crossing-ms", error) &&
         inRange(options.controlPort, -1, 65535, "--control-port", error);
}

}  // namespace gw::camsim
