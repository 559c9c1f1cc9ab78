#pragma once
// A clip whose every picture carries its own place in the clip: the simulator's timestamp strip
// (tools/camsim/stamp) holding the picture's time in ms from the first picture, so a test can
// tell exactly which picture a movie shows. Made at test time with the real ffmpeg from raw
// pictures drawn here.
#include <QImage>
#include <QString>
#include <QStringList>

namespace gw::test {

struct StampedClipRecipe {
  QString fileName;         // in the test's temporary folder; the extension picks the container
  QStringList codec;        // ffmpeg's output options: "-c:v", "libx264", "-g", "25", ...
  int width = 320;
  int height = 240;
  int fps = 25;
  int pictures = 100;
};

// The clip's path (made on first use); empty, with a gtest failure recorded, if ffmpeg failed.
QString stampedClip(const StampedClipRecipe& recipe);

// The stamp of a picture (32-bit pixels): its time in ms, -1 when none can be read.
std::int64_t stampOf(const QImage& picture);

}  // namespace gw::test
