// Reading the start of what a client sends on a camera port or on the control port: which
// protocol the first request line speaks, and the head of an HTTP request. Pure functions over
// bytes received from the network, so they get a fuzz target of their own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gw::camsim {

// Longest request head (request line and header fields) a camera accepts.
inline constexpr std::size_t kMaxRequestHead = 8192;

enum class RequestProtocol { NeedMore, Rtsp, Http, Unknown };

// Decides from the first request line ("METHOD target RTSP/1.0" or "... HTTP/1.x") which
// protocol a connection speaks; NeedMore while the line is not complete.
RequestProtocol classifyRequestStart(std::string_view received);

struct HttpRequest {
  std::string method;
  std::string target;  // as sent
  std::string path;    // the target up to '?'
  std::string query;   // after '?', without it
  std::string version; // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent

  // Value of the first header field of that name (compared without case), or null.
  const std::string* header(std::string_view name) const;
  bool keepAlive() const;
  // Content-Length, 0 when absent; nullopt when present but not a number.
  std::optional<std::size_t> contentLength() const;
};

// Length of the request head at the start of `received`, blank line included; 0 while it is
// incomplete.
std::size_t requestHeadLength(std::string_view received);

// Parses a complete request head; nullopt when it is not a well-formed HTTP/1.x request.
std::optional<HttpRequest> parseRequestHead(std::string_view head);

// The value of `key` in a query "a=1&b=2" (no percent-decoding: the values used are numbers).
std::optional<std::string> queryValue(std::string_view query, std::string_view key);

// The path an RTSP request addresses, for the server's mount points: the URL's path with its
// query left out (a "/stream=N" after the query, from clients that append the track to the
// whole address, is kept), and a track named "trackID=N" as the server names it, "stream=N".
std::string rtspPresentationPath(std::string_view path, std::string_view query);

// Whether an Authorization field carries Basic credentials equal to user and password.
bool basicCredentialsMatch(const std::string* authorization, std::string_view user,
                           std::string_view password);

}  // namespace gw::camsim
