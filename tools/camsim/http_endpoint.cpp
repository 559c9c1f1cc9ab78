/*
 * Serves one camera's HTTP requests and feeds its motion streams. Each accepted socket joins a
 * shared connection set, whose parsed requests come back to one dispatcher that answers them or
 * turns the connection into an open-ended stream. From then on a one-second timer and the motion
 * trigger both write to the streams through one helper, which also applies the configured byte
 * limit.
 */
#include "http_endpoint.h"

#include <glib.h>

namespace gw::camsim {

namespace {

std::string htmlEscaped(const std::string& text) {
  GCharPtr escaped(g_markup_escape_text(text.c_str(), -1));
  return escaped.get();
}

}  // namespace

HttpEndpoint::HttpEndpoint(std::string cameraName, std::string user, std::string password,
                           std::string streamPath)
    : name_(std::move(cameraName)),
      user_(std::move(user)),
      password_(std::move(password)),
      streamPath_(std::move(streamPath)) {
  // Returning true keeps the timer repeating. The callback uses connections_, which is declared
  // before keepAlive_ and so is destroyed after it.
  keepAlive_ = addTimeout(1000, [this] {
    connections_.forEachOpen([this](HttpConnection& c) {
      if (c.streaming()) sendByte(c, 0);
    });
    return true;
  });
}

void HttpEndpoint::accept(GObjectPtr<GSocket> socket, std::string received) {
  connections_.add(std::move(socket), std::move(received),
                   [this](HttpConnection& c, const HttpRequest& r) { handle(c, r); });
}

std::size_t HttpEndpoint::sendMotion() {
  std::size_t reached = 0;
  connections_.forEachOpen([&](HttpConnection& c) {
    if (!c.streaming()) return;
    sendByte(c, 1);
    // Counts a stream even when this very byte reaches its limit and starts closing it.
    ++reached;
  });
  return reached;
}

std::size_t HttpEndpoint::streamCount() {
  std::size_t streams = 0;
  connections_.forEachOpen([&](HttpConnection& c) { streams += c.streaming() ? 1 : 0; });
  return streams;
}

void HttpEndpoint::sendByte(HttpConnection& connection, char byte) {
  // The explicit length matters: byte 0 would otherwise read as an empty C string.
  connection.send(std::string_view(&byte, 1));
  // Keep-alive and motion bytes both count: with closeAfter 3, two zeros and one motion byte end
  // the stream.
  if (behaviour_.closeAfter && connection.streamedBytes() >= *behaviour_.closeAfter)
    connection.closeWhenWritten();
}

void HttpEndpoint::handle(HttpConnection& connection, const HttpRequest& request) {
  const bool read = request.method == "GET" || request.method == "HEAD";
  if (request.path == "/stream.arm") {
    // Tested before method and credentials, so even a wrong password gets no answer.
    if (behaviour_.hang) return;  // the client waits for an answer that never comes
    if (request.method != "GET") {
      connection.respond(405, "text/plain", "method not allowed\n", {"Allow: GET"});
      return;
    }
    if (!basicCredentialsMatch(request.header("Authorization"), user_, password_)) {
      connection.respond(401, "text/html", "<html><body>401 Unauthorized</body></html>\n",
                         {"WWW-Authenticate: Basic realm=\"" + name_ + "\""});
      return;
    }
    // Kept apart from the other statuses because a 401 carries the Basic challenge header.
    if (behaviour_.status == 401) {
      connection.respond(401, "text/html", "<html><body>401 Unauthorized</body></html>\n",
                         {"WWW-Authenticate: Basic realm=\"" + name_ + "\""});
      return;
    }
    if (behaviour_.status != 200) {
      connection.respond(behaviour_.status, "text/plain",
                         std::string(httpReason(behaviour_.status)) + "\n");
      return;
    }
    connection.beginStream(200, "application/octet-stream");
    // sendByte checks the limit only after writing, so a limit of 0 must be applied here.
    if (behaviour_.closeAfter && *behaviour_.closeAfter == 0) connection.closeWhenWritten();
    return;
  }
  // Other methods on this path fall through to the 404.
  if (request.path == "/" && read) {
    const std::string name = htmlEscaped(name_);
    connection.respond(200, "text/html; charset=utf-8",
                       "<!DOCTYPE html>\n<html><head><title>" + name + "</title></head><body><h1>" +
                           name + "</h1><p>Live stream: " + htmlEscaped(streamPath_) +
                           " (RTSP)</p><p>Motion events: /stream.arm</p></body></html>\n");
    return;
  }
  connection.respond(404, "text/plain", "not found\n");
}

}  // namespace gw::camsim
