// Which window the program opens first, the menu titles, and the camera list's toggling.
#include "app/AboutViewController.h"
#include "app/FirstScreen.h"
#include "app/GridwatchApplicationController.h"
#include "cameralist/CameraList.h"
#include "settings/Common.h"
#include "wall/CamsViewController.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>

using namespace gw;

namespace {
// An empty name also empties host and port, which is how the tests clear a slot they have used.
void storeCamera(int slot, const QString& name) {
  Common::setNameForCamIndex(slot, name);
  Common::setURLFoeCamIndex(slot, name.isEmpty() ? "" : "127.0.0.1");
  Common::setPortForCamIndex(slot, name.isEmpty() ? "" : "1");  // closed loopback port
}
}  // namespace

// Builds a new controller for each flag value. An empty flag and NOTSET lead to the welcome
// window; other text, even an unknown word, leads straight to the wall.
TEST(StartUp, TheSetupFlagChoosesTheFirstWindow) {
  const struct {
    const char* flag;  // nullptr: never stored
    bool welcome;
  } cases[] = {{nullptr, true}, {"NOTSET", true}, {"SET", false}, {"something else", false}};
  // Slot 3 gives the wall one camera to connect, while slot 4 stays empty for comparison.
  storeCamera(3, "Porch");
  for (const auto& c : cases) {
    // The never-stored case is imitated by storing an empty text under the flag's key, which
    // replaces whatever an earlier case or test left there.
    if (c.flag)
      Common::setApplicationSetupFlag(c.flag);
    else
      Common::storeText("appSetupFlag", "");
    GridwatchApplicationController app;
    app.awakeFromNib();
    CamsViewController* wall = app.cameraList()->camsViewController();
    if (c.welcome) {
      ASSERT_TRUE(app.firstScreen()) << c.flag;
      EXPECT_TRUE(app.firstScreen()->theWindow()->isVisible());
      EXPECT_EQ(app.firstScreen()->theWindow()->windowTitle(), "Gridwatch");
      // The wall controller exists even behind the welcome window, but its window must not have
      // been loaded yet.
      EXPECT_FALSE(wall->isWindowLoaded());
    } else {
      EXPECT_FALSE(app.firstScreen()) << c.flag;
      ASSERT_TRUE(wall->isWindowLoaded()) << c.flag;
      EXPECT_TRUE(wall->camsViewControlerPanel()->isVisible());
      // The camera's port is closed, so a movie here shows that a connection was started, not that
      // it succeeded.
      EXPECT_TRUE(wall->descriptor(3)->movie()) << "slots 1 to 9 are connected";
      EXPECT_FALSE(wall->descriptor(4)->movie());
      EXPECT_FALSE(app.cameraList()->isVisible());
      EXPECT_FALSE(app.cameraList()->cameraListWindow()->isVisible());
      // The list has loaded its cameras from the store although its window was never shown.
      EXPECT_EQ(app.cameraList()->GetTotalCameraOnList(), 1);
    }
  }
  // Stored slots outlive the controllers, so a camera left here would upset later tests, such as
  // the one that expects an empty list.
  storeCamera(3, "");
}

// The titles are compared exactly, including the two spaces in About and Help and the single one
// in Quit.
TEST(StartUp, MenuTitlesCarryTheCompanyName) {
  GridwatchApplicationController app;
  app.awakeFromNib();
  EXPECT_EQ(app.abtMenuItem()->text(), "About  Kelvo");
  EXPECT_EQ(app.helpMenuItem()->text(), "Help  Kelvo");
  EXPECT_EQ(app.quitMenuItem()->text(), "Quit Kelvo");
}

TEST(StartUp, TheWelcomeButtonShowsTheListAndClosesItself) {
  Common::setApplicationSetupFlag("NOTSET");
  GridwatchApplicationController app;
  app.awakeFromNib();
  // Calls the button's handler directly instead of clicking. The same handler serves for the
  // second request below, when the welcome window is already hidden.
  app.firstScreen()->showCameraListScreen();
  EXPECT_FALSE(app.firstScreen()->theWindow()->isVisible());
  EXPECT_TRUE(app.cameraList()->isVisible());
  EXPECT_TRUE(app.cameraList()->cameraListWindow()->isVisible());
  EXPECT_TRUE(app.OneByOne()->isEnabled());
  // Asking again toggles the list off.
  app.firstScreen()->showCameraListScreen();
  EXPECT_FALSE(app.cameraList()->cameraListWindow()->isVisible());
}

// Follows requests from the wall back to the controller: its settings button must bring the list
// up again, and its closing signal must record the flag.
TEST(StartUp, TheWallsRequestsReachTheListAndTheSetupFlag) {
  Common::setApplicationSetupFlag("NOTSET");
  storeCamera(3, "Porch");
  GridwatchApplicationController app;
  app.awakeFromNib();
  app.ShowListScreenWnd();
  CameraList* list = app.cameraList();
  ASSERT_TRUE(list->cameraListWindow()->isVisible());
  app.DisConnectAll();  // shows the wall: the list hides and is written to the store
  CamsViewController* wall = list->camsViewController();
  EXPECT_FALSE(list->cameraListWindow()->isVisible());
  wall->onSettings();  // the control panel's settings button
  EXPECT_TRUE(list->cameraListWindow()->isVisible());
  EXPECT_TRUE(list->isVisible());
  // Emitting the signal by hand tests the recording without closing the window. The flag turns
  // from NOTSET to SET because the list holds the camera from slot 3.
  emit wall->windowClosing();  // the wall's window is closing: the flag is recorded first
  EXPECT_EQ(Common::getApplicationSetupFlag(), "SET");
  app.showAboutView();
  AboutViewController* about = app.aboutViewController();
  ASSERT_TRUE(about);
  EXPECT_TRUE(about->aboutPanel()->isVisible());
  app.showAboutView();
  EXPECT_EQ(app.aboutViewController(), about) << "made once, kept";
  storeCamera(3, "");
}

// Uses a CameraList without an application controller, so the switching between wall and list is
// shown to work by itself.
TEST(StartUp, ShowingTheWallHidesTheListAndTheNextToggleShowsIt) {
  CameraList list;
  list.doShowWindowSuccessiveWnd();
  EXPECT_TRUE(list.camsViewController()->camsViewControlerPanel()->isVisible());
  EXPECT_FALSE(list.isVisible());
  EXPECT_FALSE(list.cameraListWindow()->isVisible());
  list.doShowWindowCamList();
  EXPECT_TRUE(list.isVisible());
  EXPECT_TRUE(list.cameraListWindow()->isVisible());
  list.doShowWindowCamList();
  EXPECT_FALSE(list.cameraListWindow()->isVisible());
  EXPECT_EQ(list.GetTotalCameraOnList(), 0);
  list.CloseSheet();  // no camera manager yet: nothing happens
}

// The first ConnectAll only brings up the wall, because there are no tiles to connect yet; the
// second one starts the connection. A change that connects on the first call would fail here.
TEST(StartUp, WallCommandsBeforeTheWallEverShowedConnectNothing) {
  Common::setApplicationSetupFlag("NOTSET");
  storeCamera(1, "Gate");
  GridwatchApplicationController app;
  app.awakeFromNib();
  app.ConnectAll();
  CamsViewController* wall = app.cameraList()->camsViewController();
  EXPECT_TRUE(wall->camsViewControlerPanel()->isVisible());
  EXPECT_FALSE(wall->descriptor(1)->movie());
  // Showing the wall must also take away the welcome window that the NOTSET flag opened.
  EXPECT_FALSE(app.firstScreen()->theWindow()->isVisible());
  app.ConnectAll();  // the tiles exist now
  EXPECT_TRUE(wall->descriptor(1)->movie());
  storeCamera(1, "");
}

TEST(StartUp, WithoutAKeyringTheUserIsToldOnceThatPasswordsAreNotKept) {
  // This test program runs without a session bus: no credential store answers.
  GridwatchApplicationController app;
  // Both passwords are non-empty because KeychainCredentialStore does not tell the user about an
  // empty one it cannot keep. Two writes are needed to show that the notice is not repeated.
  Common::setPasswordForCamIndex(8, "x");
  Common::setPasswordForCamIndex(9, "y");
  int told = 0;
  // The notice is looked for among all top-level windows by its text, and only visible boxes
  // count.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text() == "Camera passwords cannot be saved")
      ++told;
  EXPECT_EQ(told, 1) << "the first password read of this process told the user; later ones do not";
  // Emptying the passwords clears both slots for later tests.
  Common::setPasswordForCamIndex(8, "");
  Common::setPasswordForCamIndex(9, "");
}
