#pragma once
// What a movie file holds, as a list of recordings shows it: how long it plays, the size of
// its picture, its codecs, and whether it can be played at all. Read with libavformat from the
// file's header and, where the header does not say how long it is (a recorder that was killed,
// a file still being written), from its packets. Blocking file reads: any thread but the main
// one.
#include <cstdint>
#include <string>

namespace gw {

struct FileFacts {
  bool readable = false;         // libavformat could read it as a movie
  bool hasVideo = false;         // ... with a picture stream (a recording without one is damaged)
  std::int64_t durationMs = -1;  // -1: unknown; the longest stream's (the sound may end later)
  // Where the last picture ends (ms from the file's start, as positions are counted); -1:
  // unknown. The next file of a roll-over goes on from here.
  std::int64_t pictureEndMs = -1;
  int width = 0;
  int height = 0;
  std::string videoCodec;  // libavcodec's names: "h264", "mpeg1video", "hevc"; empty: none
  std::string audioCodec;
  std::string problem;     // why it is not readable or has no picture, for the log
};

FileFacts readFileFacts(const std::string& path);

}  // namespace gw
