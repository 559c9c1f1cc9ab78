// The wall controller in an offscreen window: layouts, selection, sound, connection requests and
// control states. Connections go to a closed loopback port: nothing leaves the machine.
#include "wall/CamsViewController.h"

#include "media/Movie.h"
#include "settings/Common.h"
#include "ui_CamViewScreen.h"
#include "wall/CameraPlaceholderView.h"
#include "wall/QTPlayerViewSubclass.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

using namespace gw;

namespace {

// Each call overwrites all three settings of a slot. The defaults give an address that a tile can
// try to open though nothing answers there. A stream address stored for the slot is not touched,
// so a test that sets one has to empty it itself.
void storeCamera(int slot, const QString& name, const QString& host = "127.0.0.1", const QString& port = "1") {
  Common::setNameForCamIndex(slot, name);
  Common::setURLFoeCamIndex(slot, host);
  Common::setPortForCamIndex(slot, port);
}

void clearSlots() {
  // Slots count from 1 to 9. The settings belong to no wall object, so without this a test would
  // find the cameras that an earlier one stored.
  for (int n = 1; n <= 9; ++n) storeCamera(n, "", "", "");
}

}  // namespace

TEST(CameraWall, RequestsBeforeTheWindowLoadsOnlyChangeTheMode) {
  clearSlots();
  storeCamera(1, "Door");
  CamsViewController wall;
  wall.SetCameraWindowMode(WallLayout::Four);
  EXPECT_EQ(wall.getDisplayMode(), WallLayout::Four);
  // Slot 1 does hold a camera, so the refusal comes from the window not being loaded and not from
  // an empty slot.
  EXPECT_FALSE(wall.ConnectCamByIndex(1));  // no tiles yet
  EXPECT_FALSE(wall.isWindowLoaded());
  wall.doShowCameraViewControllerWindow();
  EXPECT_EQ(wall.getDisplayMode(), WallLayout::Four);
  // The refused request is not kept for later: loading the window does not connect slot 1.
  EXPECT_FALSE(wall.descriptor(1)->camera()->isConnectedCam());
  // Four places tiles 1 to 4, so slots 4 and 5 stand on either side of the limit.
  EXPECT_TRUE(wall.descriptor(4)->placeHolder()->isVisible());
  EXPECT_FALSE(wall.descriptor(5)->placeHolder()->isVisible());
  EXPECT_EQ(wall.descriptor(1)->cameraName(), "Door");
  EXPECT_EQ(wall.descriptor(2)->cameraName(), "Undefined");
}

TEST(CameraWall, EachLayoutMarksItsOwnButtonAndMenuItemOnly) {
  {
    // This wall is destroyed before the next one is built, and it never shows its window. Setting
    // the mode must therefore be enough to leave the layout somewhere that outlives the wall.
    CamsViewController earlier;
    earlier.SetCameraWindowMode(WallLayout::Nine);
  }
  CamsViewController wall;
  EXPECT_EQ(wall.getDisplayMode(), WallLayout::Nine) << "a new wall starts with the layout the last one left";
  wall.doShowCameraViewControllerWindow();
  const auto& u = wall.ui();
  // The first row is the layout the wall already has, so setting the same layout again must also
  // leave the marks right. Each later row is a real change.
  const struct {
    WallLayout layout;
    QPushButton* button;
    QAction* menuItem;
    const char* image;
    int placed;  // tiles shown
  } cases[] = {{WallLayout::Nine, u.btnView9, u.menuView9, "9_Clicked.png", 9},
               {WallLayout::One, u.btnView1, u.menuView1, "1_Clicked.png", 1},
               {WallLayout::Four, u.btnView4, u.menuView4, "4_Clicked.png", 4}};
  for (const auto& c : cases) {
    wall.SetCameraWindowMode(c.layout);
    EXPECT_EQ(wall.getDisplayMode(), c.layout) << c.image;
    for (const auto& other : cases) {
      // Rows are told apart by address, which works because both loops take references into the
      // same array. Copies would never compare equal. The current layout has its button disabled
      // and its menu item checked.
      EXPECT_EQ(other.button->isEnabled(), &other != &c) << c.image << " / " << other.image;
      EXPECT_EQ(other.menuItem->isChecked(), &other == &c) << c.image << " / " << other.image;
    }
    // The button carries the name of its picture as a property, so the test can check the picture
    // without comparing pixels.
    EXPECT_EQ(c.button->property("imageName").toString(), c.image);
    int shown = 0;
    // Each visible placeholder adds 1. The window has to be shown for this, since a child of a
    // hidden window is not visible.
    for (int n = 1; n <= 9; ++n) shown += wall.descriptor(n)->placeHolder()->isVisible();
    EXPECT_EQ(shown, c.placed) << c.image;
  }
}

TEST(CameraWall, ConnectingEmptyAndStoredSlots) {
  clearSlots();
  storeCamera(2, "Yard");
  storeCamera(3, "NoHost", "", "80");
  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  wall.SetCameraWindowMode(WallLayout::Nine);
  // Slot 3 has a name and a port, so it is the empty host alone that makes this fail, and the tile
  // then counts as undefined.
  EXPECT_FALSE(wall.ConnectCamByIndex(3));
  EXPECT_TRUE(wall.descriptor(3)->camera()->isUndefined());
  EXPECT_TRUE(wall.ConnectCamByIndex(2));
  QTPlayerViewSubclass* two = wall.descriptor(2)->camera();
  EXPECT_TRUE(two->isConnectedCam());
  EXPECT_FALSE(two->isUndefined());
  ASSERT_TRUE(wall.descriptor(2)->movie());
  // With no stream address stored, the address is built from host and port with a fixed path.
  EXPECT_EQ(wall.descriptor(2)->movie()->url().toString(), "rtsp://127.0.0.1:1/live_mpeg4.sdp");
  // No tile was clicked, so it is the connect call itself that switches the buttons. Nothing
  // answers on the port either: connected here means that the request was taken, not that a
  // picture plays.
  EXPECT_TRUE(wall.ui().btnStop->isEnabled());  // enableRecordButtons
  EXPECT_FALSE(wall.ui().btnConnect->isEnabled());
  wall.disConnectCamByIndex(2);
  EXPECT_FALSE(two->isConnectedCam());
  // The tile lets go of its movie while the descriptor keeps it, so a movie in the descriptor is
  // no sign of a connection. Ask the tile instead.
  EXPECT_FALSE(two->movie());
  EXPECT_TRUE(wall.descriptor(2)->movie());  // kept until the next connection
  EXPECT_TRUE(wall.ui().btnConnect->isEnabled());
  EXPECT_FALSE(wall.ui().btnStop->isEnabled());

  // A stored stream address wins over host and port, and is enough without a host.
  storeCamera(4, "Relay", "", "");
  Common::setStreamURLForCamIndex(4, "rtsp://127.0.0.1:1/cam/1/main?profile=2");
  // Slot 2 still has port 1 stored, so port 2 in the opened address shows which setting was used.
  Common::setStreamURLForCamIndex(2, "rtsp://127.0.0.1:2/frontdoor");
  EXPECT_TRUE(wall.ConnectCamByIndex(4));
  EXPECT_TRUE(wall.ConnectCamByIndex(2));
  EXPECT_EQ(wall.descriptor(4)->movie()->url().toString(), "rtsp://127.0.0.1:1/cam/1/main?profile=2");
  EXPECT_EQ(wall.descriptor(2)->movie()->url().toString(), "rtsp://127.0.0.1:2/frontdoor");
  // clearSlots() leaves stream addresses alone. Without these two lines a later test that connects
  // slot 2 would open this address.
  Common::setStreamURLForCamIndex(4, "");
  Common::setStreamURLForCamIndex(2, "");
}

TEST(CameraWall, SelectionUnmutesTheSelectedSlotEvenWhileMuted) {
  clearSlots();
  storeCamera(1, "One");
  storeCamera(2, "Two");
  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  wall.ConnectAll();
  auto m1 = wall.descriptor(1)->movie();
  auto m2 = wall.descriptor(2)->movie();
  ASSERT_TRUE(m1 && m2);
  // Before any click slot 1 is the one that is heard; slot 2 is connected but silent.
  EXPECT_FALSE(m1->muted());
  EXPECT_TRUE(m2->muted());
  wall.mute();
  EXPECT_TRUE(wall.isMute());
  EXPECT_TRUE(wall.ui().muteMenu->isChecked());
  EXPECT_TRUE(m1->muted());
  // The first argument is the number of clicks: 1 selects the tile, 2 asks for full screen.
  wall.mousePressed(1, wall.descriptor(2)->camera());
  EXPECT_EQ(wall.selectedCamIndex(), 2);
  EXPECT_FALSE(m2->muted());
  EXPECT_TRUE(m1->muted());
  EXPECT_TRUE(wall.descriptor(2)->camera()->isSelected());
  EXPECT_FALSE(wall.descriptor(1)->camera()->isSelected());
  // mute() is a toggle, so the second call lifts the mute, on movie 1 as well although slot 2 is
  // now selected.
  wall.mute();
  EXPECT_FALSE(m1->muted());
  wall.onSetVolume(0.25f);
  EXPECT_FLOAT_EQ(m2->volume(), 0.25f);
  // The slider works in hundredths: a volume of 0.25 shows as 25.
  wall.setVolumeToControl();
  EXPECT_EQ(wall.ui().volumeSlider->value(), 25);
}

TEST(CameraWall, ClickingATileSetsTheControlsForItsSlot) {
  clearSlots();
  storeCamera(1, "One");
  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  wall.ConnectAll();
  // Slot 2 has no name: everything is off.
  wall.mousePressed(1, wall.descriptor(2)->camera());
  EXPECT_FALSE(wall.ui().btnConnect->isEnabled());
  EXPECT_FALSE(wall.ui().btnRecord->isEnabled());
  // Slot 1 is connected and recording with its alarm on.
  wall.descriptor(1)->camera()->setIsRecordingCam(true);
  wall.descriptor(1)->camera()->setIsAlarmCam(true);
  // The flags were set on the tile directly and nothing is really recorded. The click makes the
  // wall read them and set its controls to match.
  wall.mousePressed(1, wall.descriptor(1)->camera());
  EXPECT_TRUE(wall.ui().btnStop->isEnabled());
  EXPECT_FALSE(wall.ui().recordMenu->isEnabled());
  EXPECT_TRUE(wall.ui().stopRecordMenu->isEnabled());
  EXPECT_TRUE(wall.ui().disableAlarmMenu->isEnabled());
  EXPECT_FALSE(wall.ui().enableAlarmMenu->isEnabled());
  EXPECT_EQ(wall.ui().btnAlarm->property("imageName").toString(), "Alarm_Clicked.png");
  // A stored but unconnected slot offers connecting only.
  wall.disConnectCamByIndex(1);
  wall.mousePressed(1, wall.descriptor(1)->camera());
  EXPECT_TRUE(wall.ui().btnConnect->isEnabled());
  EXPECT_FALSE(wall.ui().btnStop->isEnabled());
}

TEST(CameraWall, DoubleClickGoesFullScreenOnceAndEscapeReturns) {
  clearSlots();
  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  wall.SetCameraWindowMode(WallLayout::Nine);
  QTPlayerViewSubclass* five = wall.descriptor(5)->camera();
  // Going full screen gives the tile another parent, so its placeholder is noted first to check
  // the way back.
  QWidget* home = five->parentWidget();
  wall.mousePressed(2, five);
  EXPECT_TRUE(wall.isFullScreen());
  EXPECT_NE(five->parentWidget(), home);
  wall.mousePressed(2, wall.descriptor(6)->camera());  // already full screen: nothing
  EXPECT_EQ(wall.descriptor(6)->camera()->parentWidget(), static_cast<QWidget*>(wall.descriptor(6)->placeHolder()));
  // A key other than Escape must not end full screen.
  wall.keyPressed(12, five);
  EXPECT_TRUE(wall.isFullScreen());
  wall.keyPressed(kKeyCodeEscape, five);
  EXPECT_FALSE(wall.isFullScreen());
  EXPECT_EQ(five->parentWidget(), home);
}

TEST(CameraWall, ControlGroupsToggleWithTheirMenuItems) {
  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  EXPECT_TRUE(wall.isToolBoxVisible());
  wall.visibleToolbox();
  EXPECT_FALSE(wall.isToolBoxVisible());
  EXPECT_FALSE(wall.ui().toolBoxMenu->isChecked());
  // isHidden() tells whether this widget itself was hidden, whatever the state of its parents,
  // which isVisible() would mix in.
  EXPECT_TRUE(wall.ui().btnView4->isHidden());
  // The second group toggles separately: the slider and the snapshot button go and come back while
  // the toolbox stays hidden.
  wall.visibleControlPanel();
  EXPECT_TRUE(wall.ui().volumeSlider->isHidden());
  EXPECT_TRUE(wall.ui().btnSnapShot->isHidden());
  wall.visibleControlPanel();
  EXPECT_FALSE(wall.ui().volumeSlider->isHidden());
}

TEST(CameraWall, WindowTitleIsCompanyAndProduct) {
  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  EXPECT_EQ(wall.camsViewControlerPanel()->windowTitle(), "Kelvo Gridwatch");
}
