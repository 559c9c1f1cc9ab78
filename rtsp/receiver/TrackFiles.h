#pragma once
// Where the receiver writes a subsession's data: "<prefix><medium>-<codec>-<n>" (".mkv" after it
// for a track written into Matroska), built only from
// a whitelist of characters so that the camera's SDP never chooses a folder, and created new
// (never over an existing file, never through a symbolic link).
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace gw::rtsp {

// `text` reduced to [A-Za-z0-9_-]: every other byte becomes '_', at most 32 bytes are kept, and
// an empty text becomes "_".
std::string fileNamePart(std::string_view text);

// The prefix's folder and the file name inside it for one subsession; nullopt when the name
// would not lie inside that folder.
struct TrackFileName {
  std::string folder;  // the prefix up to its last '/', or "." when it has none
  std::string name;    // the file's name inside `folder`, no '/'
  std::string path;    // prefix + name part, as the receiver shows it
};
// `suffix` (".mkv" or nothing) is the receiver's own, after the number.
std::optional<TrackFileName> trackFileName(std::string_view prefix, std::string_view medium,
                                           std::string_view codec, int number, std::string_view suffix = {});

// Creates the file exclusively inside its folder (O_EXCL, O_NOFOLLOW, opened relative to the
// folder); null with errno set when that fails.
FILE* createTrackFile(const TrackFileName& file);

}  // namespace gw::rtsp
