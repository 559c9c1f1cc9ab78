#include "wall/WallLayout.h"

#include <gtest/gtest.h>

using gw::tileFrames;
using gw::WallLayout;

TEST(WallLayout, NineTilesInAnEightHundredBySixHundredBox) {
  const auto five = tileFrames(WallLayout::Nine, 5, 800, 600);
  ASSERT_TRUE(five);
  EXPECT_NEAR(five->placeholder.width(), 264.6666, 1e-3);
  EXPECT_FLOAT_EQ(float(five->placeholder.height()), 199.0f);
  EXPECT_NEAR(five->placeholder.x(), 266.6666, 1e-3);
  EXPECT_FLOAT_EQ(float(five->placeholder.y()), 201.0f);
  EXPECT_NEAR(five->camera.width(), 259.6666, 1e-3);
  EXPECT_FLOAT_EQ(float(five->camera.x()), 2.0f);
}

TEST(WallLayout, EveryLayoutPlacesItsSlotsOnly) {
  const struct {
    WallLayout layout;
    int slot;
    bool placed;
    float x, y, w, h;
  } cases[] = {
      {WallLayout::One, 1, true, -3, -3, 800, 600},
      {WallLayout::One, 2, false, 0, 0, 0, 0},
      {WallLayout::Four, 1, true, 4, 300, 396, 296},
      {WallLayout::Four, 2, true, 398, 300, 396, 296},
      {WallLayout::Four, 3, true, 4, 5, 396, 296},
      {WallLayout::Four, 4, true, 398, 5, 396, 296},
      {WallLayout::Four, 5, false, 0, 0, 0, 0},
      {WallLayout::Nine, 1, true, 4, 398, 264.6667f, 199},
      {WallLayout::Nine, 3, true, 529.3333f, 398, 264.6667f, 199},
      {WallLayout::Nine, 9, true, 529.3333f, 4, 264.6667f, 199},
      {WallLayout::Nine, 10, false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const int tiles = int(c.layout);  // names the case in the messages
    const auto f = tileFrames(c.layout, c.slot, 800, 600);
    ASSERT_EQ(bool(f), c.placed) << tiles << "/" << c.slot;
    if (!f) continue;
    EXPECT_NEAR(f->placeholder.x(), c.x, 1e-3) << tiles << "/" << c.slot;
    EXPECT_NEAR(f->placeholder.y(), c.y, 1e-3) << tiles << "/" << c.slot;
    EXPECT_NEAR(f->placeholder.width(), c.w, 1e-3) << tiles << "/" << c.slot;
    EXPECT_NEAR(f->placeholder.height(), c.h, 1e-3) << tiles << "/" << c.slot;
  }
  const auto one = tileFrames(WallLayout::One, 1, 800, 600);
  EXPECT_EQ(one->camera, QRectF(10, 12, 785, 585));
}

TEST(WallLayout, LowerLeftFramesFlipIntoWidgetCoordinates) {
  // The top row of the nine-tile layout sits at the top of the box.
  const auto top = tileFrames(WallLayout::Nine, 1, 800, 600);
  EXPECT_NEAR(gw::flippedInto(top->placeholder, 600).y(), 3.0, 1e-3);
  const auto bottom = tileFrames(WallLayout::Nine, 7, 800, 600);
  EXPECT_NEAR(gw::flippedInto(bottom->placeholder, 600).y(), 397.0, 1e-3);
}

// The arrow keys go along the grid the screen shows and stop at its edges; a slot the layout
// does not show starts again at slot 1.
TEST(WallLayout, ArrowKeysStepAlongTheShownGrid) {
  using gw::TileStep;
  struct Case {
    WallLayout layout;
    int from;
    TileStep step;
    int to;
  };
  const Case cases[] = {
      {WallLayout::Nine, 1, TileStep::Right, 2}, {WallLayout::Nine, 3, TileStep::Right, 3},
      {WallLayout::Nine, 3, TileStep::Down, 6},  {WallLayout::Nine, 9, TileStep::Down, 9},
      {WallLayout::Nine, 5, TileStep::Up, 2},    {WallLayout::Nine, 4, TileStep::Left, 4},
      {WallLayout::Nine, 8, TileStep::Left, 7},  {WallLayout::Four, 2, TileStep::Down, 4},
      {WallLayout::Four, 2, TileStep::Right, 2}, {WallLayout::Four, 3, TileStep::Up, 1},
      {WallLayout::Four, 7, TileStep::Left, 1},  {WallLayout::One, 1, TileStep::Right, 1},
      {WallLayout::One, 5, TileStep::Down, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gw::neighbourTile(c.layout, c.from, c.step), c.to) << int(c.layout) << " from " << c.from;
}
