/*
 * Turns the simulator's --onvif options into a running OnvifResponder. CamsimOnvifOptionGroup lets
 * GLib's option parser write into a CamsimOnvifOptions; StartCamsimOnvif then checks those values,
 * builds one OnvifCamera per simulated camera and passes the list to StartOnvifResponder. Parsing
 * must therefore be over before StartCamsimOnvif runs. A null result means either that --onvif was
 * not given, with the error text untouched, or that the start failed, with the text set.
 */
#include "camsim/CamsimOnvif.h"

#include <arpa/inet.h>

#include <cstdio>

namespace gw::camsim {

// GLib's parser stores string arguments as newly allocated copies that the receiver must free.
// g_free accepts null, so options that were not given need no check.
CamsimOnvifOptions::~CamsimOnvifOptions() {
  g_free(auth);
  g_free(model);
}

// GLib keeps pointers to the fields of `options`, so the object must stay alive and in place until
// parsing is done.
GOptionGroup* CamsimOnvifOptionGroup(CamsimOnvifOptions* options) {
  // The array can be a local because g_option_group_add_entries copies the entries; the all-null
  // entry marks its end.
  const GOptionEntry entries[] = {
      {"onvif", 0, 0, G_OPTION_ARG_NONE, &options->enabled,
       "Serve ONVIF device and media services for every camera; answer WS-Discovery only inside a test network "
       "namespace, to senders in 192.0.2.0/24",
       nullptr},
      {"onvif-port", 0, 0, G_OPTION_ARG_INT, &options->port,
       "Camera k's ONVIF services listen on O + k - 1 (default: base port + 100)", "O"},
      {"onvif-sub-base-port", 0, 0, G_OPTION_ARG_INT, &options->subBasePort,
       "Camera k's sub-stream profile points at port S + k - 1 on the same host (default: the main stream)", "S"},
      {"onvif-auth", 0, 0, G_OPTION_ARG_STRING, &options->auth,
       "usernametoken (default), digest (HTTP Digest instead) or none", "KIND"},
      {"onvif-clock-offset", 0, 0, G_OPTION_ARG_INT, &options->clockOffset,
       "The cameras' clock runs this many seconds ahead (negative: behind)", "SECONDS"},
      {"onvif-model", 0, 0, G_OPTION_ARG_STRING, &options->model, "Model text (default \"Camsim ONVIF\")", "TEXT"},
      {"onvif-twice", 0, 0, G_OPTION_ARG_NONE, &options->twice, "Send every discovery answer twice", nullptr},
      {"onvif-no-events", 0, 0, G_OPTION_ARG_NONE, &options->noEvents,
       "Offer no event service (by default motion commands reach pull-point subscriptions)", nullptr},
      {"onvif-grant-seconds", 0, 0, G_OPTION_ARG_INT, &options->grantSeconds,
       "Grant subscriptions at most this long before a renewal (default 60)", "SECONDS"},
      {"onvif-answer-delay", 0, 0, G_OPTION_ARG_INT, &options->answerDelayMs,
       "Send each discovery answer this many milliseconds after its Probe (0 to 5000; default 0)", "MS"},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  GOptionGroup* group =
      g_option_group_new("onvif", "ONVIF device and media services", "Show the ONVIF options", nullptr, nullptr);
  g_option_group_add_entries(group, entries);
  return group;
}

std::unique_ptr<OnvifResponder> StartCamsimOnvif(const CamsimOnvifOptions& options, int cameras,
                                                 const std::string& host, int basePort, const std::string& user,
                                                 const std::string& password, const std::string& namePrefix,
                                                 const CamsimOnvifStreams& streams, std::string* error) {
  // Tested first, so the other ONVIF options are not validated while the services are off.
  if (!options.enabled) return nullptr;
  OnvifSettings settings;
  const std::string auth = options.auth ? options.auth : "usernametoken";
  if (auth == "usernametoken") settings.auth = OnvifAuth::UsernameToken;
  else if (auth == "digest") settings.auth = OnvifAuth::HttpDigest;
  else if (auth == "none") settings.auth = OnvifAuth::None;
  else {
    *error = "--onvif-auth must be usernametoken, digest or none";
    return nullptr;
  }
  settings.clockOffsetSeconds = options.clockOffset;
  settings.answerTwice = options.twice;
  settings.events = !options.noEvents;
  if (options.grantSeconds < 1 || options.grantSeconds > 3600) {
    *error = "--onvif-grant-seconds must be 1 to 3600";
    return nullptr;
  }
  settings.grantSeconds = options.grantSeconds;
  if (options.answerDelayMs < 0 || options.answerDelayMs > 5000) {
    *error = "--onvif-answer-delay must be 0 to 5000";
    return nullptr;
  }
  settings.answerDelayMs = options.answerDelayMs;
  const int servicePort = options.port > 0 ? options.port : basePort + 100;
  // The last camera uses port + cameras - 1: with base port 8554 and 4 cameras the services
  // default to 8654 through 8657.
  if (servicePort + cameras - 1 > 65535 || (options.subBasePort > 0 && options.subBasePort + cameras - 1 > 65535)) {
    *error = "--onvif-port and --onvif-sub-base-port must leave room for every camera";
    return nullptr;
  }
  in_addr address{};
  inet_pton(AF_INET, host.c_str(), &address);
  std::vector<OnvifCamera> list;
  for (int i = 0; i < cameras; ++i) {
    OnvifCamera c;
    char endpoint[64];
    std::snprintf(endpoint, sizeof endpoint, "urn:uuid:6a7e5111-0000-4000-8000-%08x%04x", ntohl(address.s_addr),
                  static_cast<unsigned>(servicePort + i));
    c.endpoint = endpoint;
    c.host = host;
    c.servicePort = servicePort + i;
    c.name = namePrefix + " " + std::to_string(i + 1);
    if (options.model) c.model = options.model;
    c.serial = "CAMSIM-" + std::to_string(i + 1);
    c.mainUri = "rtsp://" + host + ":" + std::to_string(basePort + i) + "/" + streams.path;
    c.mainWidth = streams.width;
    c.mainHeight = streams.height;
    c.encoding = streams.encoding;
    // A sub stream with its own path shares the camera's RTSP port, and --onvif-sub-base-port
    // plays no part in its URI. Without one, the sub profile points at the main path, on the sub
    // base port if given, and keeps OnvifCamera's default sub size; its empty codec means the main
    // stream's.
    if (!streams.subPath.empty()) {
      c.subUri = "rtsp://" + host + ":" + std::to_string(basePort + i) + "/" + streams.subPath;
      c.subWidth = streams.subWidth;
      c.subHeight = streams.subHeight;
      c.subEncoding = streams.subEncoding;
    } else {
      c.subUri = "rtsp://" + host + ":" +
                 std::to_string((options.subBasePort > 0 ? options.subBasePort : basePort) + i) + "/" + streams.path;
    }
    c.user = user;
    c.password = password;
    list.push_back(c);
  }
  // Null here comes with `error` already set by StartOnvifResponder. Inactive discovery is only
  // worth a notice, since the HTTP services still work.
  auto responder = StartOnvifResponder(list, settings, error);
  if (responder && !responder->discoveryActive())
    std::fprintf(stderr, "gridwatch-camsim: --onvif: not inside a test network namespace (/run/netns/gw*) with an interface in "
                         "192.0.2.0/24: WS-Discovery stays off; the services answer\n");
  return responder;
}

}  // namespace gw::camsim
