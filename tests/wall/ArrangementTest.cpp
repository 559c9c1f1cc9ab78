// Which camera each tile shows: cameras dropped on tiles (from the camera list's drag or another
// tile), the keyboard's Move Camera to Tile…, the layouts beyond nine tiles, the camera tour, and
// all of it again after a restart. An offscreen wall; connections are not needed here.
#include "wall/CamsViewController.h"

#include "settings/Common.h"
#include "settings/WallSession.h"
#include "tests/support/FakeScheduler.h"
#include "ui_CamViewScreen.h"
#include "wall/CameraDrag.h"
#include "wall/CameraPlaceholderView.h"
#include "wall/QTPlayerViewSubclass.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QInputDialog>
#include <QMimeData>

using namespace gw;
using namespace std::chrono_literals;

namespace {

// Cameras named "Cam n" in slots 1 to `count`; the other wall slots empty.
void storeCameras(int count) {
  for (int n = 1; n <= kWallSlots; ++n) Common::setNameForCamIndex(n, n <= count ? QStringLiteral("Cam %1").arg(n) : "");
}

// What a test left of the wall in the settings store, and its cameras.
void forgetWall() {
  Common::removeStoredKey("WallArrangement");
  Common::removeStoredKey("WallLayout");
  Common::removeStoredKey("WallTour");
  Common::removeStoredKey("WallTourSeconds");
  Common::removeStoredKey("WallSelectedCamera");
  storeCameras(0);
}

QAction* menuItem(CamsViewController& wall, const char* name) {
  return wall.camsViewControlerPanel()->findChild<QAction*>(QString::fromLatin1(name));
}

// What a drop of `data` on slot `onto`'s tile does; whether the tile took it.
bool drop(CamsViewController& wall, QMimeData* data, int onto) {
  QTPlayerViewSubclass* tile = wall.descriptor(onto)->camera();
  const QPointF at(10, 10);
  QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tile, &enter);
  QDropEvent dropped(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tile, &dropped);
  delete data;
  return enter.isAccepted() && dropped.isAccepted();
}

// Where the slots stand, position 1 first, for the shown positions.
std::vector<int> shown(const CamsViewController& wall) { return wall.arrangement().shownSlots(); }

// A slot's tile is where its position is in the layout, visible, and named by its position.
void expectTileAt(CamsViewController& wall, int slot, int position) {
  SCOPED_TRACE("slot " + std::to_string(slot) + " at " + std::to_string(position));
  CameraDescriptor* d = wall.descriptor(slot);
  const QRect box = wall.displayBox()->geometry();
  const auto frames = tileFrames(wall.getDisplayMode(), position, float(box.width()), float(box.height()));
  ASSERT_TRUE(frames);
  EXPECT_EQ(wall.placeholderFrame(slot), frames->placeholder);
  EXPECT_TRUE(d->placeHolder()->isVisible());
  EXPECT_EQ(d->camera()->accessibleTileName(), QStringLiteral("Camera tile %1: Cam %2").arg(position).arg(slot));
}

}  // namespace

TEST(WallArrangement, DropsAndTheKeyboardPlaceCamerasAndARestartKeepsThem) {
  forgetWall();
  storeCameras(6);
  {
    CamsViewController wall;
    wall.doShowCameraViewControllerWindow();
    wall.SetCameraWindowMode(WallLayout::Four);

    // Camera 5 from the camera list onto the second tile: it takes the place, camera 2 leaves
    // the wall (to the place camera 5 had) and camera 5 is selected.
    EXPECT_TRUE(drop(wall, cameraMimeData(5), 2));
    EXPECT_EQ(shown(wall), (std::vector<int>{1, 5, 3, 4}));
    expectTileAt(wall, 5, 2);
    EXPECT_FALSE(wall.descriptor(2)->placeHolder()->isVisible());
    EXPECT_EQ(wall.arrangement().positionOf(2), 5);
    EXPECT_EQ(wall.selectedCamIndex(), 5);

    // A tile dragged onto another: the two swap.
    EXPECT_TRUE(drop(wall, cameraMimeData(5), 4));
    EXPECT_EQ(shown(wall), (std::vector<int>{1, 4, 3, 5}));
    expectTileAt(wall, 4, 2);
    expectTileAt(wall, 5, 4);

    // What is not a camera of this wall is refused and changes nothing.
    auto* text = new QMimeData;
    text->setText("3");
    EXPECT_FALSE(drop(wall, text, 1));
    for (const QByteArray& bad : {QByteArray("17"), QByteArray("0"), QByteArray("-1"), QByteArray("1x"), QByteArray("")}) {
      auto* forged = new QMimeData;
      forged->setData(kCameraMimeType, bad);
      EXPECT_FALSE(drop(wall, forged, 1)) << bad.toStdString();
    }
    EXPECT_EQ(shown(wall), (std::vector<int>{1, 4, 3, 5}));

    // The keyboard: Move Camera to Tile… puts the selected camera on the tile chosen.
    QAction* move = menuItem(wall, "moveCameraMenu");
    ASSERT_TRUE(move);
    EXPECT_FALSE(move->shortcut().isEmpty());
    EXPECT_FALSE(move->toolTip().isEmpty());
    wall.selectTile(1);
    move->trigger();
    QInputDialog* question = wall.moveCameraQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->comboBoxItems(),
              (QStringList{"Tile 1: Cam 1", "Tile 2: Cam 4", "Tile 3: Cam 3", "Tile 4: Cam 5"}));
    EXPECT_EQ(question->textValue(), "Tile 1: Cam 1");  // where the camera is now
    question->setTextValue("Tile 3: Cam 3");
    question->accept();
    EXPECT_EQ(shown(wall), (std::vector<int>{3, 4, 1, 5}));
    expectTileAt(wall, 1, 3);
    expectTileAt(wall, 3, 1);

    // The arrow keys go by the tiles' places, not by the slots' numbers.
    wall.selectTile(3);
    wall.keyPressed(kKeyCodeRight, wall.descriptor(3)->camera());
    EXPECT_EQ(wall.selectedCamIndex(), 4);
    wall.keyPressed(kKeyCodeDown, wall.descriptor(4)->camera());
    EXPECT_EQ(wall.selectedCamIndex(), 5);

    // A mixed layout: its big tile is the first position's, whichever camera is there.
    menuItem(wall, "menuView1p5")->trigger();
    EXPECT_EQ(wall.getDisplayMode(), WallLayout::OnePlusFive);
    EXPECT_TRUE(menuItem(wall, "menuView1p5")->isChecked());
    EXPECT_FALSE(wall.ui().menuView4->isChecked());
    EXPECT_EQ(wall.arrangement().largeSlot(), 3);
    expectTileAt(wall, 3, 1);
    expectTileAt(wall, 6, 6);
    EXPECT_GT(wall.descriptor(3)->placeHolder()->width(), 1.9 * wall.descriptor(6)->placeHolder()->width());
  }
  // The next start: the same layout with the same cameras where they were.
  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  EXPECT_EQ(wall.getDisplayMode(), WallLayout::OnePlusFive);
  EXPECT_EQ(shown(wall), (std::vector<int>{3, 4, 1, 5, 2, 6}));
  expectTileAt(wall, 3, 1);
  expectTileAt(wall, 1, 3);
  forgetWall();
}

// Every layout of the View menu has an item with its key; the sixteen-tile layout shows every
// wall slot; an order in the settings file that is not one of the wall's slots each once is
// not taken.
TEST(WallArrangement, EveryLayoutHasAMenuItemAndSixteenTilesShowEverySlot) {
  forgetWall();
  storeCameras(16);
  Common::storeText("WallArrangement", "2,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  EXPECT_EQ(wall.arrangement().slotAt(1), 1);
  QSet<QString> keys;
  for (WallLayout l : allLayouts()) {
    QAction* item = wall.layoutMenuItem(l);
    ASSERT_TRUE(item) << storedLayoutName(l).toStdString();
    EXPECT_FALSE(item->shortcut().isEmpty());
    EXPECT_FALSE(item->toolTip().isEmpty());
    keys.insert(item->shortcut().toString());
    item->trigger();
    EXPECT_EQ(wall.getDisplayMode(), l);
    EXPECT_EQ(WallSession::layoutName(), storedLayoutName(l));
    int visible = 0;
    for (int n = 1; n <= kWallSlots; ++n) visible += wall.descriptor(n)->placeHolder()->isVisible();
    EXPECT_EQ(visible, tileCount(l)) << storedLayoutName(l).toStdString();
  }
  EXPECT_EQ(keys.size(), qsizetype(allLayouts().size()));
  wall.SetCameraWindowMode(WallLayout::Sixteen);
  for (int n = 1; n <= kWallSlots; ++n) expectTileAt(wall, n, n);
  forgetWall();
}

// The tour shows the listed cameras in turn on the tiles that do not keep theirs, waits a whole
// period after the user touched the wall, and a screen reader hears the tiles' new names.
TEST(WallArrangement, TheTourGoesRoundPausesForTheUserAndKeepsRecordingTiles) {
  forgetWall();
  storeCameras(6);
  test::FakeScheduler clock;
  CamsViewController wall;
  wall.setScheduler(&clock);
  wall.doShowCameraViewControllerWindow();
  wall.SetCameraWindowMode(WallLayout::Four);
  wall.descriptor(2)->camera()->setIsRecordingCam(true);  // camera 2 keeps its tile
  QAction* tourItem = menuItem(wall, "tourMenu");
  ASSERT_TRUE(tourItem);
  EXPECT_FALSE(tourItem->shortcut().isEmpty());
  tourItem->trigger();
  EXPECT_TRUE(wall.tour().isOn());
  ASSERT_EQ(clock.delays(), (std::vector<std::chrono::milliseconds>{10s}));

  clock.fireNext();
  EXPECT_EQ(shown(wall), (std::vector<int>{5, 2, 6, 1}));
  expectTileAt(wall, 5, 1);
  expectTileAt(wall, 6, 3);
  clock.fireNext();
  EXPECT_EQ(shown(wall), (std::vector<int>{3, 2, 4, 5}));

  // A click four seconds into the period: at its end nothing changes, and the change comes
  // ten seconds after the click.
  clock.advance(4s);
  wall.mousePressed(1, wall.descriptor(4)->camera());
  clock.advance(6s);
  ASSERT_EQ(clock.calls.size(), 1u);
  auto due = std::move(clock.calls.front());
  clock.calls.clear();
  due.f();
  EXPECT_EQ(shown(wall), (std::vector<int>{3, 2, 4, 5}));
  EXPECT_EQ(clock.delays(), (std::vector<std::chrono::milliseconds>{4s}));
  clock.fireNext();
  EXPECT_EQ(shown(wall), (std::vector<int>{6, 2, 1, 3}));

  // The period is kept within 5 to 300 seconds; the tour and its period are remembered.
  wall.askTourInterval();
  ASSERT_TRUE(wall.tourIntervalQuestion());
  EXPECT_EQ(wall.tourIntervalQuestion()->intMinimum(), 5);
  EXPECT_EQ(wall.tourIntervalQuestion()->intMaximum(), 300);
  wall.tourIntervalQuestion()->setIntValue(30);
  wall.tourIntervalQuestion()->accept();
  EXPECT_EQ(wall.tour().seconds(), 30);
  wall.tour().setSeconds(1);
  EXPECT_EQ(wall.tour().seconds(), 5);
  wall.tour().setSeconds(30);
  EXPECT_EQ(WallSession::tour().seconds, 30);
  EXPECT_TRUE(WallSession::tour().on);

  // Off: nothing moves any more.
  tourItem->trigger();
  EXPECT_FALSE(wall.tour().isOn());
  while (clock.fireNext()) {
  }
  EXPECT_EQ(shown(wall), (std::vector<int>{6, 2, 1, 3}));
  forgetWall();
}
