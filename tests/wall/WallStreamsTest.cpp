// Which of a camera's two streams a tile shows, for every case that decides it, and when two
// picture sizes count as different shapes.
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
  };
  for (const auto& c : cases) EXPECT_EQ(streamForTile(c.facts), c.shown) << c.when;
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
