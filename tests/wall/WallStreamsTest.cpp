// Which of a camera's two streams a tile shows, for every case that decides it (a zoom past the
// sub stream's pixels among them), and when two picture sizes count as different shapes.
#include "wall/WallStreams.h"

#include <gtest/gtest.h>

using namespace gw;

TEST(WallStreams, SmallTilesShowTheSubStreamLargeOnesTheMainOneAndAFailedStreamIsNotAskedForAgain) {
  const struct {
    const char* when;
    TileStreamFacts facts;
    WallStream shown;
  } cases[] = {
      {"one stream", {.hasSub = false, .large = false}, WallStream::Main},
      {"a small tile", {.hasSub = true}, WallStream::Sub},
      {"a large tile", {.hasSub = true, .large = true}, WallStream::Main},
      {"the camera's choice", {.hasSub = true, .wallShowsMain = true}, WallStream::Main},
      {"a failed sub stream", {.hasSub = true, .subFailed = true}, WallStream::Main},
      {"a large tile whose main stream failed", {.hasSub = true, .mainFailed = true, .large = true}, WallStream::Sub},
      {"the choice, the main stream failed", {.hasSub = true, .mainFailed = true, .wallShowsMain = true},
       WallStream::Sub},
      {"both failed", {.hasSub = true, .subFailed = true, .mainFailed = true, .large = true}, WallStream::Main},
      {"zoomed past the sub stream", {.hasSub = true, .zoomedPastSub = true}, WallStream::Main},
      {"zoomed, the main stream failed", {.hasSub = true, .mainFailed = true, .zoomedPastSub = true}, WallStream::Sub},
  };
  for (const auto& c : cases) EXPECT_EQ(streamForTile(c.facts), c.shown) << c.when;
}

// A 320-pixel picture of a 640-pixel sub stream: 2× shows the sub stream's pixels 1:1; past it
// the main stream; back within a tenth to spare, the sub stream again.
TEST(WallStreams, AZoomPastTheSubStreamsPixelsNeedsTheMainStream) {
  const struct {
    double factor;
    QSizeF shown;
    QSize sub;
    bool onMain;
    bool needsMain;
  } cases[] = {
      {1, {320, 180}, {640, 360}, false, false},
      {1, {320, 180}, {640, 360}, true, false},      // at 1× always the sub stream
      {2, {320, 180}, {640, 360}, false, false},     // 1:1
      {2.1, {320, 180}, {640, 360}, false, true},
      {1.9, {320, 180}, {640, 360}, true, true},     // a notch about the edge keeps the main stream
      {1.7, {320, 180}, {640, 360}, true, false},    // a tenth to spare: back
      {1.6, {320, 240}, {640, 360}, false, true},    // a 4:3 place: the height decides
      {8, {320, 180}, {}, false, false},             // the sub stream's size not known: as it is
      {8, {320, 180}, {}, true, true},
      {1.2, {1920, 1080}, {640, 360}, false, true},  // full screen: past at once
  };
  for (const auto& c : cases)
    EXPECT_EQ(zoomNeedsMain(c.factor, c.shown, c.sub, c.onMain), c.needsMain)
        << c.factor << "x, " << c.shown.width() << " wide, on main " << c.onMain;
}

TEST(WallStreams, ShapesDifferBeyondRoundingOnly) {
  const struct {
    QSize a, b;
    bool differ;
  } cases[] = {
      {{1920, 1080}, {640, 360}, false}, {{1920, 1080}, {704, 396}, false}, {{1920, 1080}, {640, 480}, true},
      {{2560, 1440}, {704, 576}, true},  {{640, 480}, {320, 240}, false},   {{1920, 1080}, {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(shapesDiffer(c.a, c.b), c.differ) << c.a.width() << "x" << c.a.height();
  EXPECT_EQ(streamDescription(WallStream::Sub, {640, 360}), "Sub stream, 640 \u00D7 360");
  EXPECT_EQ(streamDescription(WallStream::Main, {}), "Main stream");
}
