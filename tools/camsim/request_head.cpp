/*
 * Interprets the first bytes of a connection by cutting views out of the caller's buffer, with no
 * state kept between calls. classifyRequestStart needs only the first line; for HTTP,
 * requestHeadLength then tells when the head is complete and parseRequestHead copies it into an
 * HttpRequest that owns its strings. The remaining functions read single values out of such a head
 * or adapt an RTSP path to the server's naming.
 */
#include "request_head.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace gw::camsim {

namespace {

// The sizes are compared first because std::equal takes no end for b and would read past a shorter
// one.
bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast matters: tolower is undefined for negative values, which a plain char
           // holding a byte above 127 can have.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Returns a view into the same bytes, so the result lives no longer than its argument. A carriage
// return is removed at the end only.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits "A B C" into exactly three space-separated tokens.
bool splitRequestLine(std::string_view line, std::string_view parts[3]) {
  // Two blanks in a row make an empty token, found as a space at position 0, and the line is
  // refused. On false, parts may be partly filled.
  for (int i = 0; i < 2; ++i) {
    const auto space = line.find(' ');
    if (space == std::string_view::npos || space == 0) return false;
    parts[i] = line.substr(0, space);
    line.remove_prefix(space + 1);
  }
  // The last token must be non-empty and hold no further space, so a fourth word or a trailing
  // blank fails.
  if (line.empty() || line.find(' ') != std::string_view::npos) return false;
  parts[2] = line;
  return true;
}

}  // namespace

RequestProtocol classifyRequestStart(std::string_view received) {
  const auto newline = received.find('\n');
  // Waiting has a limit: from 8192 bytes without a line end the answer turns from NeedMore to
  // Unknown, so a caller that collects input does not do so forever.
  if (newline == std::string_view::npos)
    return received.size() < kMaxRequestHead ? RequestProtocol::NeedMore
                                             : RequestProtocol::Unknown;
  std::string_view line = received.substr(0, newline);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string_view parts[3];
  if (!splitRequestLine(line, parts)) return RequestProtocol::Unknown;
  if (parts[2].starts_with("RTSP/")) return RequestProtocol::Rtsp;
  if (parts[2].starts_with("HTTP/")) return RequestProtocol::Http;
  return RequestProtocol::Unknown;
}

// The pointer leads into headers, so it is valid only while the request exists and its headers are
// unchanged.
const std::string* HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (equalsNoCase(key, name)) return &value;
  return nullptr;
}

// HTTP/1.0 closes unless the client asks for keep-alive; later versions stay open unless it asks
// for close.
bool HttpRequest::keepAlive() const {
  const std::string* connection = header("Connection");
  if (version == "HTTP/1.0") return connection && equalsNoCase(trim(*connection), "keep-alive");
  return !(connection && equalsNoCase(trim(*connection), "close"));
}

std::optional<std::size_t> HttpRequest::contentLength() const {
  const std::string* value = header("Content-Length");
  if (!value) return 0;
  const std::string_view text = trim(*value);
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  // The number must fill the whole text: "12abc" stops early, "-1" is no unsigned number, and a
  // value too large for size_t reports an error. All of them give nullopt, as does an empty field.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return length;
}

std::size_t requestHeadLength(std::string_view received) {
  // Lines may end in CRLF or, from sloppy clients, in LF alone.
  for (std::size_t i = received.find('\n'); i != std::string_view::npos;
       i = received.find('\n', i + 1)) {
    // Looks for a line end directly followed by another one. In "GET / HTTP/1.1\r\n\r\n" the first
    // LF is at 15, and the CRLF after it makes the length 15 + 3 = 18. The bounds checks make a
    // blank line cut off in the middle count as not yet arrived.
    if (i + 1 < received.size() && received[i + 1] == '\n') return i + 2;
    if (i + 2 < received.size() && received[i + 1] == '\r' && received[i + 2] == '\n') return i + 3;
  }
  return 0;
}

std::optional<HttpRequest> parseRequestHead(std::string_view head) {
  HttpRequest request;
  bool first = true;
  while (!head.empty()) {
    const auto newline = head.find('\n');
    std::string_view line = head.substr(0, newline);
    // Consumes the line with its LF, or the whole rest when no LF follows, so each round shortens
    // head and the loop ends.
    head.remove_prefix(newline == std::string_view::npos ? head.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      std::string_view parts[3];
      if (!splitRequestLine(line, parts) || !parts[2].starts_with("HTTP/1.")) return std::nullopt;
      request.method = parts[0];
      request.target = parts[1];
      request.version = parts[2];
      // Without a '?' the path is the whole target. The query is empty both for "/a" and for
      // "/a?".
      const auto question = parts[1].find('?');
      request.path = parts[1].substr(0, question);
      if (question != std::string_view::npos) request.query = parts[1].substr(question + 1);
      first = false;
      continue;
    }
    // The blank line ends the head; whatever follows it in the view is ignored.
    if (line.empty()) break;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    // Repeated fields are all kept in order, and header() then finds the first.
    request.headers.emplace_back(std::string(line.substr(0, colon)),
                                 std::string(trim(line.substr(colon + 1))));
  }
  // Still set only when the input was empty, as no request line was read.
  if (first) return std::nullopt;
  return request;
}

// The first pair with the key wins. A key without '=' yields an empty string, which differs from
// nullopt for a missing key, and only the first '=' separates, so "a=1=2" has the value "1=2".
std::optional<std::string> queryValue(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
    const auto eq = pair.find('=');
    if (pair.substr(0, eq) == key)
      return std::string(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
  }
  return std::nullopt;
}

// Path "/cam/1" with query "x=1/trackID=0" first becomes "/cam/1/trackID=0" and then
// "/cam/1/stream=0". Without a slash in the query, the query is dropped whole.
std::string rtspPresentationPath(std::string_view path, std::string_view query) {
  std::string result(path);
  if (const auto slash = query.find('/'); slash != std::string_view::npos) {
    // Avoids a double slash, as the part taken from the query brings its own.
    if (!result.empty() && result.back() == '/') result.pop_back();
    result += query.substr(slash);
  }
  const auto last = result.rfind('/');
  if (last != std::string::npos) {
    // A view into result, so result may change only after leaf has been used for the last time.
    // The name is replaced only when digits alone follow "trackID=".
    const std::string_view leaf = std::string_view(result).substr(last + 1);
    constexpr std::string_view kTrackId = "trackID=";
    if (leaf.starts_with(kTrackId) && leaf.size() > kTrackId.size() &&
        leaf.substr(kTrackId.size()).find_first_not_of("0123456789") == std::string_view::npos)
      result = result.substr(0, last + 1) + "stream=" + std::string(leaf.substr(kTrackId.size()));
  }
  return result;
}

bool basicCredentialsMatch(const std::string* authorization, std::string_view user,
                           std::string_view password) {
  if (!authorization) return false;
  std::string_view value = trim(*authorization);
  const auto space = value.find(' ');
  // The scheme name is compared without case, while the credentials below must match exactly.
  if (space == std::string_view::npos || !equalsNoCase(value.substr(0, space), "Basic"))
    return false;
  const std::string encoded(trim(value.substr(space + 1)));
  if (encoded.empty()) return false;
  gsize length = 0;
  guchar* decoded = g_base64_decode(encoded.c_str(), &length);
  // Built with the decoded length, so a NUL byte inside the credentials counts in the comparison
  // instead of ending it.
  const std::string credentials(reinterpret_cast<const char*>(decoded), length);
  g_free(decoded);
  // Joining the expected pair, rather than splitting the received one, lets a password contain a
  // colon.
  std::string expected(user);
  expected += ':';
  expected += password;
  return credentials == expected;
}

}  // namespace gw::camsim
