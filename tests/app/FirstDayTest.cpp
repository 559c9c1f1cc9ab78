// The first day of a new user, from empty settings to live tiles without a restart and without
// Connect All: the welcome window, the camera list, two cameras added by hand (one by host and
// port, one by its stream address with the user name and password written into it), the list
// closed, and the wall shows both live under their names. While the wall is shown, a camera
// added connects at once, and one renamed, moved or removed changes its tile at once.
//
// The program's own controllers in this process (offscreen), the real keyring, the camera
// simulator on loopback.
#include "../cameralist/AlertCapture.h"
#include "CamsimProcess.h"
#include "app/FirstScreen.h"
#include "app/GridwatchApplicationController.h"
#include "cameralist/CameraList.h"
#include "cameralist/panels/CameraManager.h"
#include "cameralist/panels/MotionMaskEditor.h"
#include "cameralist/panels/MotionSettingsBox.h"
#include "cameralist/panels/SettingsPanel.h"
#include "cameralist/panels/TableSource.h"
#include "media/Movie.h"
#include "search/SearchCamera.h"
#include "settings/Common.h"
#include "ui_ControlPanel.h"
#include "ui_SearchCamera.h"
#include "ui_TableSource.h"
#include "wall/CamsViewController.h"
#include "wall/ControlPanelController.h"
#include "wall/QTPlayerViewSubclass.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace gw;
using gw::test::CamsimOptions;
using gw::test::CamsimProcess;

namespace {

// Types a camera into Add Manually and presses Add, as the user does.
void addByHand(SearchCamera& search, const QString& name, const QString& address, const QString& httpPort,
               const QString& user = {}, const QString& password = {}) {
  search.ui().btnAddCameraManual->click();
  auto& u = search.ui();
  u.camName->setText(name);
  u.camUrl->setText(address);
  emit u.camUrl->editingFinished();
  u.camPort->setText(httpPort);
  if (!user.isEmpty()) u.userName->setText(user);
  if (!password.isEmpty()) u.password->setText(password);
  u.btnAdd->click();
}

bool plays(const CameraDescriptor* d) {
  return d->camera()->isConnectedCam() && d->movie() && d->movie()->state() == MovieState::Playing;
}

}  // namespace

TEST(FirstDay, FromEmptySettingsToLiveTilesWithoutARestart) {
  CamsimProcess sim(CamsimOptions{.cameras = 2, .user = "joe", .password = "p@ss w", .rtspAuth = true});
  ASSERT_TRUE(sim.ready()) << sim.error();
  const QString host = QString::fromStdString(sim.host());

  GridwatchApplicationController app;
  app.awakeFromNib();
  ASSERT_TRUE(app.firstScreen()) << "empty settings open the welcome window";
  app.firstScreen()->showCameraListScreen();
  CameraList* list = app.cameraList();
  list->ManageCamera();
  CameraManager* manager = list->cameraManage();
  SearchCamera& search = manager->searchCamera();
  addByHand(search, "Door", host, QString::number(sim.port(1)), "joe", "p@ss w");
  addByHand(search, "Drive", QString::fromStdString(sim.rtspUrl(2, true)), "");
  EXPECT_EQ(takeAlert(), "");
  ASSERT_EQ(list->GetTotalCameraOnList(), 2);
  EXPECT_EQ(Common::getStreamURLForCamIndex(2), QString("rtsp://%1:%2/live_mpeg4.sdp").arg(host).arg(sim.port(2)))
      << "stored without its credentials";
  EXPECT_EQ(Common::getUserNameForCamIndex(2), "joe");
  EXPECT_EQ(manager->tableSource().numberOfRowsInTableView(), 2) << "the Stored Cameras page lists them too";
  manager->closeWin();

  // Closing the list shows the wall: both cameras play there under their names.
  list->cameraListWindow()->close();
  CamsViewController* wall = list->camsViewController();
  ASSERT_TRUE(wall->camsViewControlerPanel()->isVisible());
  for (int slot : {1, 2})
    EXPECT_TRUE(QTest::qWaitFor([&] { return plays(wall->descriptor(slot)); }, 20000))
        << slot << ": " << wall->descriptor(slot)->camera()->stateText().toStdString();
  EXPECT_EQ(wall->descriptor(1)->cameraName(), "Door");
  EXPECT_EQ(wall->descriptor(2)->cameraName(), "Drive");
  EXPECT_TRUE(wall->descriptor(1)->camera()->toolTip().startsWith("1: Door"));
  const Ui::ControlPanel& panel = wall->controlPanel()->ui();
  EXPECT_EQ(panel.activeViewValue->text(), "1: Door");
  EXPECT_TRUE(QTest::qWaitFor([&] { return list->rows()[1].nsStringChildText() == "Status:Online"; }, 5000))
      << list->rows()[1].nsStringChildText().toStdString();

  // Added while the wall is shown: it connects at once.
  list->ManageCamera();
  addByHand(search, "Yard", QString::fromStdString(sim.rtspUrl(1)), "", "joe", "p@ss w");
  manager->closeWin();
  ASSERT_TRUE(wall->descriptor(3)->camera()->isConnectedCam());
  EXPECT_TRUE(QTest::qWaitFor([&] { return plays(wall->descriptor(3)); }, 20000));
  EXPECT_EQ(wall->descriptor(3)->cameraName(), "Yard");

  // Renamed and moved in the camera manager's Stored Cameras page.
  list->ManageCamera();
  TableSource& table = manager->tableSource();
  ASSERT_EQ(table.numberOfRowsInTableView(), 3);
  table.ui().camerasList->setCurrentRow(0);
  table.ui().camName->setText("Front door");
  table.ui().confirmPassword->setText(table.ui().password->text());
  table.saveButtonPressed();
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(wall->descriptor(1)->cameraName(), "Front door");
  EXPECT_EQ(panel.activeViewValue->text(), "1: Front door");
  const std::shared_ptr<Movie> door = wall->descriptor(1)->movie();
  EXPECT_TRUE(plays(wall->descriptor(1))) << "a new name alone does not connect again";
  table.ui().camerasList->setCurrentRow(1);
  ASSERT_EQ(table.ui().camName->text(), "Drive");
  table.ui().displayLocation->setCurrentIndex(5);
  table.saveButtonPressed();
  EXPECT_EQ(takeAlert(), "");
  manager->closeWin();
  EXPECT_EQ(wall->descriptor(1)->movie(), door);
  EXPECT_FALSE(wall->descriptor(2)->camera()->isConnectedCam());
  EXPECT_TRUE(wall->descriptor(2)->camera()->isUndefined());
  EXPECT_EQ(wall->descriptor(2)->cameraName(), "Undefined");
  EXPECT_EQ(wall->descriptor(5)->cameraName(), "Drive");
  EXPECT_TRUE(QTest::qWaitFor([&] { return plays(wall->descriptor(5)); }, 20000));

  // Removed from the list (after saying yes): its tile stops and says "Undefined".
  list->doShowWindowCamList();
  ASSERT_EQ(list->objectValueForTableColumn(2), "Yard");
  list->nsTableViewObj()->setCurrentRow(2);
  list->removeCellAtSelectedRow();
  EXPECT_EQ(answerQuestion("Delete"), "Delete the camera \u201cYard\u201d?");
  EXPECT_FALSE(wall->descriptor(3)->camera()->isConnectedCam());
  EXPECT_TRUE(wall->descriptor(3)->camera()->isUndefined());
  EXPECT_EQ(wall->descriptor(3)->movie()->state(), MovieState::Stopped);

  // The camera settings paint the motion mask over what the camera's tile shows now.
  list->CameraSettings();
  EXPECT_FALSE(list->settingsPanel()->camMotion(1)->mask()->picture().isNull());
  EXPECT_TRUE(list->settingsPanel()->camMotion(3)->mask()->picture().isNull()) << "its tile stopped";
  wall->disConnectAll();
}
