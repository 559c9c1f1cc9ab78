/*
 * Turns a prefix and a subsession's descriptive text into an output file name, then creates that
 * file. Each text part is filtered byte by byte, while prefix and suffix go in as given. The
 * folder and name are kept apart because creation opens the folder first and then the name
 * relative to it.
 */
#include "rtsp/receiver/TrackFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace gw::rtsp {

namespace {
constexpr std::size_t kMaxPart = 32;

bool allowed(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
}  // namespace

std::string fileNamePart(std::string_view text) {
  std::string out;
  // The limit counts bytes, so a two-byte UTF-8 letter becomes two underscores; "a/b" gives "a_b".
  for (char c : text.substr(0, kMaxPart)) out += allowed(c) ? c : '_';
  return out.empty() ? std::string("_") : out;
}

std::optional<TrackFileName> trackFileName(std::string_view prefix, std::string_view medium,
                                           std::string_view codec, int number, std::string_view suffix) {
  const std::size_t slash = prefix.rfind('/');
  TrackFileName f;
  // The slash stays in the folder, so "/x" yields "/" and not an empty string. "rec/cam-" with
  // video, H264, 1 and ".mkv" gives folder "rec/" and name "cam-video-H264-1.mkv".
  f.folder = slash == std::string_view::npos ? std::string(".") : std::string(prefix.substr(0, slash + 1));
  const std::string_view base = slash == std::string_view::npos ? prefix : prefix.substr(slash + 1);
  f.name = std::string(base) + fileNamePart(medium) + "-" + fileNamePart(codec) + "-" + std::to_string(number) +
           std::string(suffix);
  f.path = std::string(prefix.substr(0, prefix.size() - base.size())) + f.name;
  // The parts added cannot hold a '/', so the name stays inside the folder; checked all the
  // same, together with the names that would mean a folder.
  if (f.name.find('/') != std::string::npos || f.name == "." || f.name == ".." || f.name.size() > 255)
    return std::nullopt;
  return f;
}

FILE* createTrackFile(const TrackFileName& file) {
  const int folder = ::open(file.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return nullptr;
  const int fd = ::openat(folder, file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  // Saved because close() may overwrite errno, which the caller reads on failure.
  const int openError = errno;
  ::close(folder);
  if (fd < 0) {
    errno = openError;
    return nullptr;
  }
  FILE* out = ::fdopen(fd, "wb");
  if (out == nullptr) {
    const int e = errno;
    ::close(fd);
    errno = e;
  }
  return out;
}

}  // namespace gw::rtsp
