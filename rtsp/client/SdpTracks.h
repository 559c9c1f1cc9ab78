#pragma once
// The track addresses of a presentation: the SDP's "a=control" attributes, session-wide and per
// "m=" section, resolved against the presentation's base address (Content-Base, else
// Content-Location, else the DESCRIBE address). Free of Qt.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::rtsp {

struct SdpTrack {
  std::string medium;   // the m= line's media kind, as sent
  std::string control;  // the a=control value, as sent ("" when the section has none)
  std::string url;      // the address SETUP names
};

struct SdpPresentation {
  std::string control;  // the session-level a=control, as sent ("" when none)
  std::vector<SdpTrack> tracks;
  std::size_t tracksLeftOut = 0;  // m= sections past kMaxTracks
};

inline constexpr std::size_t kMaxTracks = 16;

// The m= sections and controls of `sdp` (at most kMaxTracks tracks; their urls left empty).
SdpPresentation parseSdp(std::string_view sdp);

// `control` resolved against `base`: "*" and "" give the base; an absolute address
// ("scheme://…") stays as it is; "/path" replaces the base's path; anything else is appended
// below the base, which counts as a folder whether or not it ends in "/" (as cameras, and the
// RTSP clients they are built for, treat it). nullopt when the result is not usable on a
// request line (controls, spaces, over 2,048 bytes).
std::optional<std::string> resolveControl(std::string_view base, std::string_view control);

// Fills the tracks' urls; false (with `why`) when a track's address cannot be used.
bool resolveTracks(SdpPresentation& presentation, std::string_view base, std::string& why);

}  // namespace gw::rtsp
