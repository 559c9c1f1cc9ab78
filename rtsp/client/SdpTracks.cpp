/*
 * Reads track addresses out of an SDP and makes them fit for a request line. parseSdp() stores the
 * control values as sent, and resolveTracks() later passes them through resolveControl() to fill
 * the urls. The two steps are separate because the base address comes from the answer's headers,
 * not from the SDP.
 */
#include "rtsp/client/SdpTracks.h"

#include "rtsp/client/RtspResponse.h"

#include <cctype>

namespace gw::rtsp {

namespace {

constexpr std::size_t kMaxUrl = 2048;

// Spaces and line breaks would end the address or the request line early, so bytes up to 0x20 and
// from 0x7F are refused.
bool usableOnRequestLine(std::string_view url) {
  if (url.empty() || url.size() > kMaxUrl) return false;
  for (char c : url) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F) return false;
  }
  return true;
}

// "rtsp://host:port" of an absolute address, or "" when there is none.
std::string_view authorityOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  const std::size_t path = url.find('/', scheme + 3);
  return url.substr(0, path);
}

bool isAbsolute(std::string_view s) {
  const std::size_t colon = s.find("://");
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s.substr(0, colon))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

}  // namespace

SdpPresentation parseSdp(std::string_view sdp) {
  SdpPresentation p;
  bool inMedia = false;
  bool counting = true;  // false once kMaxTracks sections are kept: later ones are only counted
  while (!sdp.empty()) {
    const std::size_t end = sdp.find('\n');
    const std::string_view line = trimmed(sdp.substr(0, end));
    // Removes at least the newline or the whole remainder, so the loop ends on input of any shape.
    sdp.remove_prefix(end == std::string_view::npos ? sdp.size() : end + 1);
    if (line.starts_with("m=")) {
      inMedia = true;
      // With counting off, controls of the surplus sections are dropped; otherwise they could land
      // on the last kept track.
      if (p.tracks.size() >= kMaxTracks) {
        counting = false;
        ++p.tracksLeftOut;
        continue;
      }
      const std::string_view rest = line.substr(2);
      p.tracks.push_back({std::string(rest.substr(0, rest.find(' '))), {}, {}});
    } else if (line.starts_with("a=control:")) {
      const std::string value(trimmed(line.substr(10)));
      // Before the first "m=" the last control wins; within a section the first non-empty one
      // does.
      if (!inMedia) p.control = value;
      else if (counting && p.tracks.back().control.empty()) p.tracks.back().control = value;
    }
  }
  return p;
}

std::optional<std::string> resolveControl(std::string_view base, std::string_view control) {
  std::string url;
  if (control.empty() || control == "*") {
    url = base;
  } else if (isAbsolute(control)) {
    url = control;
  } else if (control.front() == '/') {
    const std::string_view authority = authorityOf(base);
    if (authority.empty()) return std::nullopt;
    url = std::string(authority) + std::string(control);
  } else {
    url = base;
    if (!url.ends_with('/')) url += '/';
    url += control;
  }
  // Testing the result covers base and control together, including their joint length.
  if (!usableOnRequestLine(url)) return std::nullopt;
  return url;
}

// Stops at the first bad track, leaving the urls before it filled and the later ones untouched.
bool resolveTracks(SdpPresentation& p, std::string_view base, std::string& why) {
  for (std::size_t i = 0; i < p.tracks.size(); ++i) {
    const auto url = resolveControl(base, p.tracks[i].control);
    if (!url) {
      why = "the address of track " + std::to_string(i) + " cannot be used in a request";
      return false;
    }
    p.tracks[i].url = *url;
  }
  return true;
}

}  // namespace gw::rtsp
