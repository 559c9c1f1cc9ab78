#include "wall/WallLayout.h"

#include <gtest/gtest.h>

using gw::tileFrames;
using gw::WallLayout;

TEST(WallLayout, NineTilesInAnEightHundredBySixHundredBox) {
  const auto five = tileFrames(WallLayout::Nine, 5, 800, 600);
  ASSERT_TRUE(five);
  // Widths are thirds of 800 less 2, which have no exact decimal form, hence the tolerance;
  // heights are 600 / 3 - 1 = 199.
  EXPECT_NEAR(five->placeholder.width(), 264.6666, 1e-3);
  EXPECT_FLOAT_EQ(float(five->placeholder.height()), 199.0f);
  EXPECT_NEAR(five->placeholder.x(), 266.6666, 1e-3);
  EXPECT_FLOAT_EQ(float(five->placeholder.y()), 201.0f);
  EXPECT_NEAR(five->camera.width(), 259.6666, 1e-3);
  EXPECT_FLOAT_EQ(float(five->camera.x()), 2.0f);
}

TEST(WallLayout, EveryLayoutPlacesItsSlotsOnly) {
  // Slots run left to right from the top row, so in the nine-tile layout slot 1 has the large y
  // (398) and slot 9 the small one (4). The zeros in rows with placed = false are never compared.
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
  // The flip is box height less y less tile height: 600 - 398 - 199 = 3.
  EXPECT_NEAR(gw::flippedInto(top->placeholder, 600).y(), 3.0, 1e-3);
  const auto bottom = tileFrames(WallLayout::Nine, 7, 800, 600);
  // The bottom row starts at y = 4, which gives 600 - 4 - 199 = 397.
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
      {WallLayout::Sixteen, 6, TileStep::Right, 7}, {WallLayout::Sixteen, 16, TileStep::Down, 16},
      {WallLayout::TwoByThree, 3, TileStep::Down, 6}, {WallLayout::ThreeByTwo, 2, TileStep::Down, 4},
      // The big tile's neighbours are the small tiles nearest its top and left sides, and every
      // small tile beside it steps into it.
      {WallLayout::OnePlusFive, 1, TileStep::Right, 2}, {WallLayout::OnePlusFive, 1, TileStep::Down, 4},
      {WallLayout::OnePlusFive, 3, TileStep::Left, 1},  {WallLayout::OnePlusFive, 5, TileStep::Up, 1},
      {WallLayout::OnePlusFive, 6, TileStep::Up, 3},    {WallLayout::OnePlusFive, 4, TileStep::Right, 5},
      {WallLayout::OnePlusSeven, 1, TileStep::Down, 5}, {WallLayout::OnePlusSeven, 7, TileStep::Up, 1},
      {WallLayout::OnePlusSeven, 8, TileStep::Up, 4},   {WallLayout::OnePlusSeven, 1, TileStep::Left, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gw::neighbourTile(c.layout, c.from, c.step), c.to) << int(c.layout) << " from " << c.from;
}

// The other layouts share a 1920 × 1080 box out in equal cells, four points apart: a table of
// frames that pins each layout's shape, and for every layout the checks that catch a tile
// missing, two tiles over one another or a layout that leaves part of the box empty.
TEST(WallLayout, EveryLayoutFillsTheBoxWithItsTiles) {
  const float W = 1920, H = 1080;
  const struct {
    WallLayout layout;
    int position;
    float x, y, w, h;
  } frames[] = {
      {WallLayout::Sixteen, 1, 2, 812, 476, 266},       {WallLayout::Sixteen, 16, 1442, 2, 476, 266},
      {WallLayout::TwoByThree, 3, 1282, 542, 636, 536}, {WallLayout::TwoByThree, 4, 2, 2, 636, 536},
      {WallLayout::ThreeByTwo, 6, 962, 2, 956, 356},    {WallLayout::OnePlusFive, 1, 2, 362, 1276, 716},
      {WallLayout::OnePlusFive, 2, 1282, 722, 636, 356}, {WallLayout::OnePlusFive, 6, 1282, 2, 636, 356},
      {WallLayout::OnePlusSeven, 1, 2, 272, 1436, 806}, {WallLayout::OnePlusSeven, 4, 1442, 272, 476, 266},
      {WallLayout::OnePlusSeven, 8, 1442, 2, 476, 266},
  };
  for (const auto& c : frames) {
    const auto f = tileFrames(c.layout, c.position, W, H);
    ASSERT_TRUE(f) << gw::storedLayoutName(c.layout).toStdString() << "/" << c.position;
    EXPECT_EQ(f->placeholder, QRectF(c.x, c.y, c.w, c.h)) << gw::storedLayoutName(c.layout).toStdString() << "/" << c.position;
    EXPECT_EQ(f->camera, QRectF(2, 2, c.w - 5, c.h - 5));
  }

  const struct {
    WallLayout layout;
    int tiles;
    float bigToSmall;  // the first tile's width over the last one's
  } layouts[] = {{WallLayout::Sixteen, 16, 1},     {WallLayout::TwoByThree, 6, 1},   {WallLayout::ThreeByTwo, 6, 1},
                 {WallLayout::OnePlusFive, 6, 2}, {WallLayout::OnePlusSeven, 8, 3}};
  for (const auto& l : layouts) {
    const std::string name = gw::storedLayoutName(l.layout).toStdString();
    ASSERT_EQ(gw::tileCount(l.layout), l.tiles) << name;
    EXPECT_FALSE(tileFrames(l.layout, l.tiles + 1, W, H)) << name;
    EXPECT_EQ(gw::isLargeTile(l.layout, 1), l.bigToSmall > 1) << name;
    double area = 0;
    std::vector<QRectF> placed;
    for (int p = 1; p <= l.tiles; ++p) {
      const QRectF r = tileFrames(l.layout, p, W, H)->placeholder;
      EXPECT_TRUE(QRectF(0, 0, W, H).contains(r)) << name << "/" << p;
      for (const QRectF& other : placed) EXPECT_FALSE(r.intersects(other)) << name << "/" << p;
      placed.push_back(r);
      // Each tile with its share of the gaps (two points on every side).
      area += (r.width() + 4) * (r.height() + 4);
    }
    EXPECT_NEAR(area, double(W) * H, 1.0) << name;
    const float ratio = float(placed.front().width() + 4) / float(placed.back().width() + 4);
    EXPECT_NEAR(ratio, l.bigToSmall, 1e-3) << name;
  }
}

// The settings file keeps the first three layouts as it always did.
TEST(WallLayout, StoredNamesGoBothWays) {
  EXPECT_EQ(gw::storedLayoutName(WallLayout::One), "1");
  EXPECT_EQ(gw::storedLayoutName(WallLayout::Four), "4");
  EXPECT_EQ(gw::storedLayoutName(WallLayout::Nine), "9");
  for (WallLayout l : gw::allLayouts()) EXPECT_EQ(gw::layoutFromStoredName(gw::storedLayoutName(l)), l);
  for (const char* bad : {"", "0", "2", "25", "4x4", "1+6", " 16"}) EXPECT_FALSE(gw::layoutFromStoredName(bad)) << bad;
}
