// From search to wall: the program, in the client namespace of a private test network, finds
// three simulated cameras (two of them answer every search twice, one reports a model the
// program does not know), the user adds one, and once the wall has been shown the camera is
// stored in its slot and its live stream plays on the wall.
//
// The windows are driven in-process (the program's own controllers, offscreen), with the real
// discovery library, the real responders and the real camera simulator on the camera hosts.
// With GW_SCREENSHOT_DIR set (and a real X display) it also saves screenshots there.
#include "../ndcp/NetnsHosts.h"
#include "app/FirstScreen.h"
#include "app/GridwatchApplicationController.h"
#include "cameralist/CameraList.h"
#include "cameralist/panels/CameraManager.h"
#include "media/Movie.h"
#include "search/DiscoveryStatusController.h"
#include "search/SearchCamera.h"
#include "settings/Common.h"
#include "ui_CameraList.h"
#include "ui_SearchCamera.h"
#include "wall/CamsViewController.h"

#include "WindowSteps.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QLabel>
#include <QTimer>

using namespace gw;
using gw::test::rowOf;
using gw::test::screenshot;
using gw::test::waitFor;

namespace {

TEST(SearchAddPlay, FoundCamerasAreListedOnceAndTheAddedOnePlaysOnTheWall) {
  NETNS_REQUIRED();
  ASSERT_GE(gw::test::netns::Cameras().size(), 3u);
  setenv("GRIDWATCH_NDCP_LOG", (std::string(std::getenv("HOME")) + "/ndcp.log").c_str(), 1);
  const char* camsimProgram = std::getenv("GW_CAMSIM");
  ASSERT_TRUE(camsimProgram);
  Common::setApplicationSetupFlag("NOTSET");
  GridwatchApplicationController app;
  app.awakeFromNib();
  app.firstScreen()->showCameraListScreen();
  CameraList* list = app.cameraList();
  ASSERT_TRUE(list->cameraListWindow()->isVisible());
  EXPECT_EQ(list->GetTotalCameraOnList(), 0);

  list->segmentAction(0);  // the "+" segment: the camera manager as a sheet
  CameraManager* manager = list->cameraManage();
  ASSERT_TRUE(manager && manager->ConfigPanel()->isVisible());
  SearchCamera& search = manager->searchCamera();
  bool finished = false;
  QObject::connect(&search, &SearchCamera::searchFinished, [&] { finished = true; });
  QDialog* progress = search.cameraDiscoveryStatusController()->discoveryStatusWindow();

  // Before any camera is on the network: Escape ends the search at once, and it says that it
  // found nothing.
  search.ui().btnSearchCamera->click();
  ASSERT_TRUE(progress->isVisible());
  QElapsedTimer cancelled;
  cancelled.start();
  QTest::keyClick(progress, Qt::Key_Escape);
  ASSERT_TRUE(waitFor([&] { return finished; }, 5000)) << "Escape did not end the search";
  EXPECT_LT(cancelled.elapsed(), 3000) << "ended at once, not at the search's own end";
  EXPECT_FALSE(progress->isVisible());
  EXPECT_EQ(search.ui().numberOfCameraSearched->text(), "0");
  EXPECT_EQ(search.ui().searchResult->text(), "No cameras found");
  ASSERT_TRUE(waitFor([&] { return !search.isSearching(); }, 5000));
  finished = false;

  gw::test::netns::Process simulator(gw::test::netns::Cameras()[0], camsimProgram,
                           {"--ndcp", "--ndcp-faults", "twice", "--host", "192.0.2.11", "--base-port", "8554",
                            "--name-prefix", "Porch", "--width", "320", "--height", "240"});
  ASSERT_TRUE(simulator.ready());
  auto drive = gw::test::netns::Responder(1, {"--twice", "--camera", "port=8081,model=KELVO:LANCE,name=Drive,location=Garden"});
  auto shed = gw::test::netns::Responder(2, {"--camera", "port=8082,model=KELVO:X9,name=Shed"});

  int ticks = 0;
  QTimer heartbeat;
  QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
  heartbeat.start(100);
  QElapsedTimer clock;
  clock.start();
  search.ui().btnSearchCamera->click();
  search.ui().btnSearchCamera->click();  // a second press while searching starts nothing
  EXPECT_TRUE(progress->isVisible());
  screenshot("search-progress");
  ASSERT_TRUE(waitFor([&] { return finished; }, 25000)) << "the search did not end";
  const qint64 took = clock.elapsed();
  heartbeat.stop();
  EXPECT_GE(took, SearchCamera::kSearchMilliseconds - 100);
  // The main loop kept running all along: the 100 ms heartbeat kept beating.
  EXPECT_GE(ticks, int(took / 100) * 8 / 10) << "the event loop stalled during the search";
  EXPECT_FALSE(progress->isVisible());

  const QList<SearchCameraObject>& found = search.camerasList();
  ASSERT_EQ(found.size(), 3) << "each camera once, whatever it answered";
  EXPECT_EQ(search.ui().numberOfCameraSearched->text(), "3");
  EXPECT_EQ(search.ui().searchResult->text(), "");
  EXPECT_EQ(search.ui().camerasListView->rowCount(), 3);
  const int porch = rowOf(found, "192.0.2.11");
  const int drivewayRow = rowOf(found, "192.0.2.12");
  const int shedRow = rowOf(found, "192.0.2.13");
  ASSERT_TRUE(porch >= 0 && drivewayRow >= 0 && shedRow >= 0);
  EXPECT_EQ(search.imageNameForModel(found[porch].camera.modelName()), "Onyx");
  EXPECT_EQ(search.imageNameForModel(found[drivewayRow].camera.modelName()), "Lance_Pale");
  EXPECT_EQ(search.imageNameForModel(found[shedRow].camera.modelName()), "Unknown_Icon");
  EXPECT_EQ(found[drivewayRow].camera.locationName(), "Garden");
  EXPECT_EQ(found[porch].camera.camPort(), "8554");
  screenshot("search-results");

  // Pick the simulated camera, take the default credentials and add it.
  search.ui().camerasListView->selectRow(porch);
  EXPECT_TRUE(search.ui().camUrlReadOnly->isVisible());
  EXPECT_EQ(search.ui().camUrlReadOnly->text(), "192.0.2.11");
  search.btnTransferInfoPressed();
  EXPECT_EQ(search.ui().userName->text(), "admin");
  EXPECT_EQ(search.ui().password->text(), Common::getDefaultCameraPassword());
  EXPECT_EQ(search.ui().numberOfCameraSearched->text(), "0");
  search.ui().btnAdd->click();
  ASSERT_EQ(list->GetTotalCameraOnList(), 1);
  const DataObject added = list->cameras().first();
  EXPECT_EQ(added.displayPosition(), 1);
  EXPECT_EQ(added.imageName(), "Onyx");
  EXPECT_TRUE(list->rows().first().nsParentImageObj()) << "the Onyx picture";
  manager->closeWin();
  screenshot("camera-list");

  // The camera is stored as it is added; showing the wall plays it, without Connect All.
  app.menuItem2By2Pressed();
  EXPECT_EQ(Common::getNameCamForIndex(1), added.camName());
  EXPECT_EQ(Common::getURLForCamIndex(1), "192.0.2.11");
  EXPECT_EQ(Common::getPortForCamIndex(1), "8554");
  EXPECT_EQ(Common::getModelNameForCamIndex(1), found[porch].camera.modelName());
  EXPECT_EQ(Common::getPasswordForCamIndex(1), Common::getDefaultCameraPassword());
  CamsViewController* wall = list->camsViewController();
  ASSERT_TRUE(wall->descriptor(1)->movie());
  EXPECT_TRUE(waitFor([&] { return wall->descriptor(1)->movie()->currentFrameSequence() > 5; }, 20000))
      << "no live picture from the camera on the wall";
  EXPECT_FALSE(wall->descriptor(2)->movie() && wall->descriptor(2)->movie()->currentFrameSequence() > 0);
  screenshot("wall");
  app.DisConnectAll();
}

}  // namespace
