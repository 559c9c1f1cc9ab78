// ONVIF beside NDCP in the search window: on a private test network, two cameras that answer
// only ONVIF, one that answers only NDCP and one that answers both are found in one search and
// listed once each with the protocol they answered by. Wrong credentials give a clear message;
// with the right ones the camera's profiles fill both of its streams (the most pixels the main,
// the fewest the sub stream), the user adds it, and once the wall has been shown the slot holds
// both addresses, and its small tile plays the sub stream (320 × 240).
//
// In-process, offscreen, with the real discovery library, the real ONVIF calls and the real
// camera simulator on the camera hosts; GW_SCREENSHOT_DIR (and a display) saves screenshots.
#include "../ndcp/NetnsHosts.h"
#include "app/FirstScreen.h"
#include "app/GridwatchApplicationController.h"
#include "cameralist/CameraList.h"
#include "cameralist/panels/CameraManager.h"
#include "media/Movie.h"
#include "search/OnvifProfileChooser.h"
#include "search/SearchCamera.h"
#include "settings/Common.h"
#include "settings/StreamAddress.h"
#include "ui_SearchCamera.h"
#include "wall/CamsViewController.h"

#include "WindowSteps.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using namespace gw;
using gw::test::rowOf;
using gw::test::screenshot;
using gw::test::waitFor;

namespace {

QMessageBox* openAlert() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

TEST(SearchOnvif, CamerasOfBothProtocolsAreListedOnceAndAChosenSubStreamIsStoredAndPlays) {
  NETNS_REQUIRED();
  ASSERT_GE(gw::test::netns::Cameras().size(), 4u);
  setenv("GRIDWATCH_NDCP_LOG", (std::string(std::getenv("HOME")) + "/ndcp.log").c_str(), 1);
  const char* camsim = std::getenv("GW_CAMSIM");
  ASSERT_TRUE(camsim);
  const auto& hosts = gw::test::netns::Cameras();
  // .11: ONVIF only, a main and a sub stream, each on a path of its own, so only the stored
  // stream addresses reach them.
  gw::test::netns::Process porch(hosts[0], camsim,
                       {"--onvif", "--host", "192.0.2.11", "--base-port", "8554", "--name-prefix", "Porch", "--password",
                        "porch-pw", "--onvif-clock-offset", "-5400", "--path", "Streaming/Channels/1", "--sub-size",
                        "320x240", "--sub-path", "Streaming/Channels/2"});
  // .12: ONVIF only, HTTP Digest, answering every Probe twice.
  gw::test::netns::Process gate(hosts[1], camsim,
                      {"--onvif", "--onvif-auth", "digest", "--onvif-twice", "--host", "192.0.2.12", "--base-port",
                       "8554", "--name-prefix", "Gate"});
  // .13: NDCP only. .14: both protocols.
  auto shed = gw::test::netns::Responder(2, {"--camera", "port=8082,model=KELVO:ROOK,name=Shed"});
  gw::test::netns::Process yard(hosts[3], camsim,
                      {"--ndcp", "--onvif", "--host", "192.0.2.14", "--base-port", "8554", "--name-prefix", "Yard"});
  ASSERT_TRUE(porch.ready() && gate.ready() && yard.ready());

  Common::setApplicationSetupFlag("NOTSET");
  GridwatchApplicationController app;
  app.awakeFromNib();
  app.firstScreen()->showCameraListScreen();
  CameraList* list = app.cameraList();
  list->segmentAction(0);
  CameraManager* manager = list->cameraManage();
  ASSERT_TRUE(manager);
  SearchCamera& search = manager->searchCamera();

  bool finished = false;
  QObject::connect(&search, &SearchCamera::searchFinished, [&] { finished = true; });
  search.ui().btnSearchCamera->click();
  ASSERT_TRUE(waitFor([&] { return finished; }, 25000)) << "the search did not end";

  const QList<SearchCameraObject>& found = search.camerasList();
  ASSERT_EQ(found.size(), 4) << "each camera once, whichever protocols it answered";
  const struct {
    const char* ip;
    const char* protocol;
  } expected[] = {{"192.0.2.11", "ONVIF"}, {"192.0.2.12", "ONVIF"}, {"192.0.2.13", "NDCP"}, {"192.0.2.14", "NDCP, ONVIF"}};
  for (const auto& e : expected) {
    const int row = rowOf(found, e.ip);
    ASSERT_GE(row, 0) << e.ip;
    EXPECT_EQ(found[row].protocol, e.protocol) << e.ip;
    EXPECT_EQ(search.objectValueForTableColumn("protocolCell", row), e.protocol);
  }
  EXPECT_EQ(found[rowOf(found, "192.0.2.11")].camera.camName(), "Porch 1");
  EXPECT_EQ(found[rowOf(found, "192.0.2.14")].camera.modelName(), "KELVO:ONYX")
      << "NDCP's details stay for a camera of both";
  EXPECT_EQ(search.ui().numberOfCameraSearched->text(), "4");
  screenshot("search-results-onvif");

  // The ONVIF camera: wrong password first.
  OnvifProfileChooser* chooser = search.onvifChooser();
  search.ui().camerasListView->selectRow(rowOf(found, "192.0.2.11"));
  ASSERT_TRUE(chooser->active());
  search.ui().userName->setText("admin");
  search.ui().password->setText("not-it");
  search.ui().btnAdd->click();  // no profile chosen yet
  ASSERT_TRUE(waitFor([] { return openAlert() != nullptr; }, 2000));
  EXPECT_TRUE(openAlert()->text().contains("choose one")) << openAlert()->text().toStdString();
  openAlert()->close();
  chooser->readButton()->click();
  ASSERT_TRUE(waitFor([&] { return openAlert() != nullptr; }, 15000)) << "no message for wrong credentials";
  EXPECT_EQ(openAlert()->text(), "The camera refused the user name or password.");
  EXPECT_EQ(chooser->status()->text(), "The camera refused the user name or password.");
  openAlert()->close();
  EXPECT_EQ(list->GetTotalCameraOnList(), 0);

  // The right password: two profiles fill the two streams, the user's choice of either stands.
  search.ui().password->setText("porch-pw");
  chooser->readButton()->click();
  ASSERT_TRUE(waitFor([&] { return chooser->reading().has_value(); }, 15000)) << chooser->status()->text().toStdString();
  ASSERT_EQ(chooser->profiles()->count(), 2);
  EXPECT_EQ(chooser->profiles()->itemText(0), "MainStream: 640 \u00D7 480 MPEG4");
  EXPECT_EQ(chooser->profiles()->itemText(1), "SubStream: 320 \u00D7 240 MPEG4");
  EXPECT_EQ(chooser->profiles()->currentIndex(), 0) << "the most pixels: the main stream";
  EXPECT_EQ(chooser->subProfiles()->currentText(), "SubStream: 320 \u00D7 240 MPEG4") << "the fewest: the sub stream";
  EXPECT_EQ(search.ui().camModel->text(), "Gridwatch:Camsim ONVIF");
  chooser->subProfiles()->setCurrentIndex(0);  // no sub stream: one stream is stored
  emit chooser->profileChosen();
  EXPECT_FALSE(chooser->chosenSubProfile());
  chooser->subProfiles()->setCurrentIndex(2);
  emit chooser->profileChosen();
  EXPECT_EQ(search.ui().camPortReadOnly->text(), "8554");
  screenshot("search-onvif-profile");
  search.ui().btnAdd->click();
  ASSERT_EQ(list->GetTotalCameraOnList(), 1);
  const DataObject added = list->cameras().first();
  EXPECT_EQ(added.streamURL(), "rtsp://192.0.2.11:8554/Streaming/Channels/1");
  EXPECT_EQ(added.subStreamURL(), "rtsp://192.0.2.11:8554/Streaming/Channels/2");
  EXPECT_EQ(added.camPort(), "8554");
  EXPECT_EQ(added.imageName(), "Unknown_Icon");
  manager->closeWin();

  // The wall commits the list: host, RTSP port and both stream addresses are in the slot.
  app.menuItem2By2Pressed();
  EXPECT_EQ(Common::getURLForCamIndex(1), "192.0.2.11");
  EXPECT_EQ(Common::getPortForCamIndex(1), "8554");
  EXPECT_EQ(Common::getStreamURLForCamIndex(1), "rtsp://192.0.2.11:8554/Streaming/Channels/1");
  EXPECT_EQ(Common::getSubStreamURLForCamIndex(1), "rtsp://192.0.2.11:8554/Streaming/Channels/2");
  EXPECT_EQ(Common::getModelNameForCamIndex(1), "Gridwatch:Camsim ONVIF");
  const StreamAddress stored = subStreamAddressForCamIndex(1);
  EXPECT_EQ(stored.url, "rtsp://192.0.2.11:8554/Streaming/Channels/2");
  EXPECT_EQ(stored.password, "porch-pw") << "the sub stream has the camera's credentials";

  // The stored sub address plays the sub stream, and so does the wall's small tile (the
  // default path on that host and port would find nothing).
  auto movie = Movie::movieWithURL(QUrl(urlWithCredentials(stored.url, stored.userName, stored.password)));
  ASSERT_TRUE(movie);
  ASSERT_TRUE(waitFor(
      [&] {
        movie->currentFrame();  // a picture is taken from the worker when asked for
        return movie->currentFrameSequence() > 3;
      },
      20000))
      << "the sub stream does not play";
  EXPECT_EQ(movie->currentFrame().size(), QSize(320, 240));
  app.ConnectAll();
  CamsViewController* wall = list->camsViewController();
  ASSERT_TRUE(wall->descriptor(1)->movie());
  EXPECT_TRUE(waitFor([&] { return wall->descriptor(1)->movie()->currentFrameSequence() > 3; }, 20000));
  EXPECT_TRUE(waitFor([&] { return wall->descriptor(1)->movie()->pictureSize() == QSize(320, 240); }, 5000))
      << "the four-tile wall shows the sub stream";
  screenshot("wall-onvif");
  app.DisConnectAll();
}

}  // namespace
