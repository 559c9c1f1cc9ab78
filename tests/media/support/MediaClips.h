#pragma once
// Short test clips made at test time with the real ffmpeg (or GStreamer, for AMR, which
// Debian's ffmpeg cannot encode), in a temporary folder of the test program.
#include <QString>

namespace gw::test {

struct ClipRecipe {
  const char* name;        // file name, its extension picks the container
  const char* videoCodec;  // ffmpeg encoder
  const char* audioCodec;  // ffmpeg encoder, or nullptr for no sound
  int width = 320;
  int height = 240;
  double seconds = 2.0;
  const char* videoOptions = nullptr;  // more encoder options, separated by spaces
};

// The path of the clip, made on first use; empty (with a gtest failure recorded) if the tool
// failed.
QString clip(const ClipRecipe& recipe);

// MPEG-4 Part 2 video with AMR-NB sound in a 3GPP file, made with GStreamer. Empty when the
// GStreamer elements are missing.
QString amrClip();

// A URL for a local file.
QString fileUrl(const QString& path);

}  // namespace gw::test
