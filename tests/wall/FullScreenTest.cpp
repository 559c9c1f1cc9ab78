// One tile full screen and back, without a wall window: only the tile that is full screen
// leaves, it goes back where it was, and no way of closing the full-screen window takes the
// tile down with it.
#include "wall/FullScreen.h"

#include "wall/QTPlayerViewSubclass.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace gw;

namespace {

// Two placeholders with a tile each, as the wall's display box holds them.
struct TwoTiles {
  TwoTiles() {
    for (int i = 0; i < 2; ++i) {
      homes[i] = std::make_unique<QWidget>();
      homes[i]->resize(320, 240);
      views[i] = new QTPlayerViewSubclass(homes[i].get());
      views[i]->setCamIndex(5 + i);
      views[i]->setGeometry(2, 2, 300 + i, 220 + i);
    }
  }
  std::unique_ptr<QWidget> homes[2];
  QPointer<QTPlayerViewSubclass> views[2];  // owned by their placeholder, or the full-screen window
};

}  // namespace

TEST(FullScreen, OnlyTheFullScreenTileLeavesAndItGoesBackWhereItWas) {
  TwoTiles tiles;
  FullScreen full;
  std::vector<QTPlayerViewSubclass*> returned;
  QObject::connect(&full, &FullScreen::tileReturned, [&](QTPlayerViewSubclass* v) { returned.push_back(v); });
  QTPlayerViewSubclass* five = tiles.views[0];
  QTPlayerViewSubclass* six = tiles.views[1];

  ASSERT_TRUE(full.enter(five));
  QPointer<QWidget> window = full.window();
  ASSERT_TRUE(window);
  EXPECT_EQ(five->window(), window.data());
  EXPECT_EQ(window->accessibleName(), "Full-screen camera");
  EXPECT_FALSE(full.enter(six)) << "one tile at a time";
  EXPECT_EQ(six->parentWidget(), tiles.homes[1].get());

  // Escape on another tile (the wall behind, focused by hand) must neither move that tile
  // into the full-screen tile's place nor close the window with the full-screen tile in it.
  EXPECT_FALSE(full.leave(six));
  EXPECT_EQ(six->parentWidget(), tiles.homes[1].get());
  EXPECT_EQ(six->geometry(), QRect(2, 2, 301, 221));
  EXPECT_TRUE(full.isFullScreen());
  EXPECT_EQ(full.view(), five);
  EXPECT_TRUE(returned.empty());

  ASSERT_TRUE(full.leave(five));
  EXPECT_FALSE(full.isFullScreen());
  EXPECT_EQ(five->parentWidget(), tiles.homes[0].get());
  EXPECT_EQ(five->geometry(), QRect(2, 2, 300, 220));
  EXPECT_EQ(returned, std::vector<QTPlayerViewSubclass*>{five});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(window) << "the full-screen window goes once it closed";
  EXPECT_TRUE(tiles.views[0]);
  EXPECT_FALSE(full.leave(five));
}

TEST(FullScreen, NoWayOfClosingTheWindowTakesTheTileWithIt) {
  {  // The window manager closes the full-screen window.
    TwoTiles tiles;
    FullScreen full;
    int returned = 0;
    QObject::connect(&full, &FullScreen::tileReturned, [&] { ++returned; });
    ASSERT_TRUE(full.enter(tiles.views[0]));
    full.window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(tiles.views[0]);
    EXPECT_EQ(tiles.views[0]->parentWidget(), tiles.homes[0].get());
    EXPECT_FALSE(full.isFullScreen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned == 1; }, 1000)) << "the wall hears of it too";
    EXPECT_TRUE(full.enter(tiles.views[1])) << "and a tile may go full screen again";
  }
  {  // The wall goes while a tile is full screen: the tile goes home, to go with the wall's window.
    TwoTiles tiles;
    QPointer<QWidget> window;
    {
      FullScreen full;
      ASSERT_TRUE(full.enter(tiles.views[0]));
      window = full.window();
    }
    EXPECT_FALSE(window);
    ASSERT_TRUE(tiles.views[0]);
    EXPECT_EQ(tiles.views[0]->parentWidget(), tiles.homes[0].get());
  }
  {  // Its home went first: the tile goes with the full-screen window, nothing is left over.
    TwoTiles tiles;
    QPointer<QWidget> window;
    {
      FullScreen full;
      ASSERT_TRUE(full.enter(tiles.views[0]));
      window = full.window();
      tiles.homes[0].reset();
    }
    EXPECT_FALSE(window);
    EXPECT_FALSE(tiles.views[0]);
  }
}
