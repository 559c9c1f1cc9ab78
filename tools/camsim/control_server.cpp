/*
 * Turns small HTTP requests into calls on the cameras and answers in JSON. The listener's sockets
 * go into a connection set, whose handler resolves the path to the camera list or to one camera
 * and an action. Parameters are checked before the camera is touched, so a refused request changes
 * nothing. The camera vector is borrowed and must outlive the server.
 */
#include "control_server.h"

#include <charconv>

namespace gw::camsim {

namespace {

// The whole text must be one decimal number: "12a" stops early, "+5" and "" do not parse, and a
// value too big for long is an error, all giving nullopt.
std::optional<long> number(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    // Control characters are dropped, not escaped. The cast matters where char is signed: the
    // UTF-8 byte 0xC3 would be -61 and be dropped too.
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

void answer(HttpConnection& c, int status, const std::string& json) {
  c.respond(status, "application/json", json + "\n");
}

void fail(HttpConnection& c, int status, const std::string& why) {
  answer(c, status, "{\"error\":" + jsonString(why) + "}");
}

}  // namespace

std::unique_ptr<ControlServer> ControlServer::open(int port,
                                                   std::vector<std::unique_ptr<Camera>>& cameras,
                                                   PortListener::OpenError* error,
                                                   std::string* message) {
  std::unique_ptr<ControlServer> server(new ControlServer(cameras));
  ControlServer* self = server.get();
  // The control port has no RTSP side, so that callback is null.
  server->listener_ = PortListener::open(
      "127.0.0.1", port, nullptr,
      [self](GObjectPtr<GSocket> s, std::string r) {
        self->connections_.add(std::move(s), std::move(r),
                               [self](HttpConnection& c, const HttpRequest& q) { self->handle(c, q); });
      },
      error, message);
  if (!server->listener_) return nullptr;
  return server;
}

void ControlServer::handle(HttpConnection& connection, const HttpRequest& request) {
  if (request.path == "/cams") {
    std::string json = "[";
    for (const auto& camera : cameras_) {
      // The text is just "[" before the first camera, so the comma goes in from the second on.
      if (json.size() > 1) json += ",";
      json += "{\"camera\":" + std::to_string(camera->config().index) +
              ",\"port\":" + std::to_string(camera->port()) +
              ",\"name\":" + jsonString(camera->config().media.cameraName) + "}";
    }
    answer(connection, 200, json + "]");
    return;
  }
  // /cam/K/action
  std::string_view path = request.path;
  if (!path.starts_with("/cam/")) return fail(connection, 404, "no such request");
  // Five is the length of "/cam/". From "/cam/2/motion" this leaves "2/motion": the slash is at 1,
  // the index is 2, the camera is cameras_[1] and the action is "motion".
  path.remove_prefix(5);
  const auto slash = path.find('/');
  const auto index = number(path.substr(0, slash));
  // A path without a second slash, such as "/cam/2", must be refused here, because slash + 1 below
  // would wrap to 0 and take the number as the action.
  if (!index || slash == std::string_view::npos || *index < 1 ||
      *index > static_cast<long>(cameras_.size()))
    return fail(connection, 404, "no such camera");
  handleCamera(connection, request, *cameras_[static_cast<std::size_t>(*index - 1)],
               std::string(path.substr(slash + 1)));
}

void ControlServer::handleCamera(HttpConnection& c, const HttpRequest& request, Camera& camera,
                                 const std::string& action) {
  // An object left open: the branches add their members and the closing brace.
  const std::string cam = "{\"camera\":" + std::to_string(camera.config().index);
  if (action == "clients") {
    if (request.method != "GET") return fail(c, 405, "use GET");
    const std::string streams =
        camera.config().hasSubStream()
            ? ",\"main\":" + std::to_string(camera.rtspClientCount(camera.mountPath())) +
                  ",\"sub\":" + std::to_string(camera.rtspClientCount(camera.subMountPath()))
            : std::string();
    // The extra status brings its own leading comma, so it follows the last member directly.
    answer(c, 200, cam + ",\"rtsp\":" + std::to_string(camera.rtspClientCount()) + streams +
                       ",\"http\":" + std::to_string(camera.httpConnectionCount()) +
                       ",\"arm\":" + std::to_string(camera.armStreamCount()) +
                       ",\"streaming\":" + (camera.streaming() ? "true" : "false") + camera.statusExtra() + "}");
    return;
  }
  // Checked before the action's name, so a GET of an unknown action gets 405, not 404.
  if (request.method != "POST") return fail(c, 405, "use POST");
  if (action == "motion") {
    // With a period this sets or stops the timer and sends nothing now; without one it triggers a
    // single motion at once.
    if (const auto period = queryValue(request.query, "period_ms")) {
      const auto ms = number(*period);
      // The upper bound, one hour, also keeps the value within int for the cast.
      if (!ms || *ms < 0 || *ms > 3600000) return fail(c, 400, "period_ms: 0 to 3600000");
      camera.setMotionPeriod(static_cast<int>(*ms));
      return answer(c, 200, cam + ",\"period_ms\":" + std::to_string(*ms) + "}");
    }
    return answer(c, 200, cam + ",\"streams\":" + std::to_string(camera.triggerMotion()) + "}");
  }
  if (action == "light") {
    // A missing level becomes "", which is no number, so level is required, while over_ms falls
    // back to 0.
    const auto level = number(queryValue(request.query, "level").value_or(""));
    const auto over = number(queryValue(request.query, "over_ms").value_or("0"));
    if (!level || *level < -100 || *level > 100) return fail(c, 400, "level: -100 to 100");
    if (!over || *over < 0 || *over > 3600000) return fail(c, 400, "over_ms: 0 to 3600000");
    camera.scene().rampLight(static_cast<int>(*level), static_cast<int>(*over));
    return answer(c, 200, cam + ",\"level\":" + std::to_string(*level) + ",\"over_ms\":" + std::to_string(*over) + "}");
  }
  if (action == "flicker") {
    const auto amount = number(queryValue(request.query, "amount").value_or("0"));
    if (!amount || *amount < 0 || *amount > 100) return fail(c, 400, "amount: 0 to 100");
    camera.scene().flicker = static_cast<int>(*amount);
    return answer(c, 200, cam + ",\"flicker\":" + std::to_string(*amount) + "}");
  }
  if (action == "stop" || action == "start") {
    // Repeating either action has no effect, and the answer reports the state afterwards.
    action == "stop" ? camera.stopStream() : camera.startStream();
    return answer(c, 200, cam + ",\"streaming\":" + (camera.streaming() ? "true" : "false") + "}");
  }
  if (action == "drop") {
    // This connection belongs to the control server's own set, not to the camera, so the answer
    // can still be sent.
    camera.dropConnections();
    return answer(c, 200, cam + "}");
  }
  if (action == "arm") {
    // Starts from the defaults, so a request replaces the whole behaviour: a plain "arm" brings
    // back status 200 with no byte limit and no hang, and "hang=1" alone clears an earlier
    // close_after.
    ArmBehaviour behaviour;
    if (const auto status = queryValue(request.query, "status")) {
      const auto s = number(*status);
      if (!s || *s < 100 || *s > 599) return fail(c, 400, "status: 100 to 599");
      behaviour.status = static_cast<int>(*s);
    }
    if (const auto after = queryValue(request.query, "close_after")) {
      const auto n = number(*after);
      if (!n || *n < 0) return fail(c, 400, "close_after: a byte count");
      // Zero is a limit of its own, distinct from a missing parameter, which leaves the stream
      // unlimited and is reported as null.
      behaviour.closeAfter = static_cast<std::size_t>(*n);
    }
    // Values other than "1" leave hang off and are not refused.
    if (const auto hang = queryValue(request.query, "hang")) behaviour.hang = *hang == "1";
    camera.setArmBehaviour(behaviour);
    return answer(c, 200, cam + ",\"status\":" + std::to_string(behaviour.status) +
                              ",\"close_after\":" +
                              (behaviour.closeAfter ? std::to_string(*behaviour.closeAfter) : "null") +
                              ",\"hang\":" + (behaviour.hang ? "true" : "false") + "}");
  }
  fail(c, 404, "no such request");
}

}  // namespace gw::camsim
