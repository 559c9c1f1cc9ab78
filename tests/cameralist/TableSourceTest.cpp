// The camera manager's table of stored cameras: loading, the order of its checks, moving and
// deleting by the selected row.
#include "AlertCapture.h"
#include "cameralist/panels/TableSource.h"
#include "settings/Common.h"
#include "settings/HostName.h"
#include "ui_TableSource.h"

#include <gtest/gtest.h>

using namespace gw;

namespace {

void store(int slot, const QString& name, const QString& host = "10.0.0.1", const QString& port = "80") {
  Common::setNameForCamIndex(slot, name);
  Common::setURLFoeCamIndex(slot, host);
  Common::setPortForCamIndex(slot, port);
  Common::setUserNameForCamIndex(slot, name.isEmpty() ? "" : "admin");
  Common::setPasswordForCamIndex(slot, name.isEmpty() ? "" : "pw");
}

class TableSourceTest : public testing::Test {
 protected:
  void TearDown() override {
    for (int slot = 0; slot <= 36; ++slot)
      if (!Common::getNameCamForIndex(slot).isEmpty()) store(slot, "", "", "");
    takeAlert();
  }
  static void fill(TableSource& t, const QString& name, const QString& password, const QString& confirm, int position,
                   const QString& host = "10.0.0.9") {
    auto& u = t.ui();
    u.camName->setText(name);
    u.camUrl->setText(host);
    u.camPort->setText("8080");
    u.userName->setText("admin");
    u.password->setText(password);
    u.confirmPassword->setText(confirm);
    u.displayLocation->setCurrentIndex(position);
  }
  static void select(TableSource& t, int row) { t.ui().camerasList->setCurrentRow(row); }
};

TEST_F(TableSourceTest, StoredSlotsGiveOneRowEachInSlotOrder) {
  store(21, "Garage");
  store(0, "Hall");
  store(3, "Porch");
  TableSource t;
  t.view();
  ASSERT_EQ(t.numberOfRowsInTableView(), 3);
  EXPECT_EQ(t.cameraNames(), QStringList({"Hall", "Porch", "Garage"}));
  EXPECT_EQ(t.camObjects()[2].displayPosition(), 21);
  EXPECT_EQ(t.ui().displayLocation->currentIndex(), 0);
  select(t, 1);
  EXPECT_EQ(t.ui().camName->text(), "Porch");
  EXPECT_EQ(t.ui().confirmPassword->text(), "pw");
  EXPECT_EQ(t.ui().displayLocation->currentIndex(), 3);
}

TEST_F(TableSourceTest, AddChecksInOrderAndStoresOnlyWhenAllPass) {
  store(4, "Porch");
  const struct {
    const char* name;
    const char* password;
    const char* confirm;
    int position;
    const char* alert;  // "" when the camera is added
  } cases[] = {
      {"", "a", "b", 4, "Please enter a name for the camera."},  // empty first, before the mismatch
      {"Gate", "", "", 5, "Please enter the password for the user name \u201cadmin\u201d."},
      {"Porch", "a", "b", 4, "Passwords not match. Please enter the passwords again"},
      {"Porch", "a", "a", 4, "Camera name already exists."},  // name before position
      {"Gate", "a", "a", 4, "This position already used by another camera."},
      {"porch", "a", "a", 6, ""},  // letter case makes a different name
  };
  for (const auto& c : cases) {
    TableSource t;
    t.view();
    fill(t, c.name, c.password, c.confirm, c.position);
    t.addButtonPressed();
    EXPECT_EQ(takeAlert(), c.alert) << c.name << " " << c.position;
    const bool added = QString(c.alert).isEmpty();
    EXPECT_EQ(t.numberOfRowsInTableView(), added ? 2 : 1) << c.name;
    EXPECT_EQ(Common::getNameCamForIndex(c.position), c.position == 4 ? "Porch" : (added ? c.name : ""));
  }
  EXPECT_EQ(Common::getURLForCamIndex(6), "10.0.0.9");
  EXPECT_EQ(Common::getPasswordForCamIndex(6), "a");

  // Without a user name and password; without an HTTP port when a stream address is given.
  TableSource t;
  t.view();
  fill(t, "Relay", "", "", 7);
  t.ui().userName->clear();
  t.ui().camPort->clear();
  t.addButtonPressed();
  EXPECT_EQ(takeAlert(), "Please enter the camera's HTTP port (80 for most cameras).");
  EXPECT_EQ(t.view()->focusWidget(), t.ui().camPort) << "the refused field has the focus";
  t.ui().streamUrl->setText("rtsp://10.0.0.9:8554/relay");
  t.addButtonPressed();
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(Common::getNameCamForIndex(7), "Relay");
  EXPECT_EQ(Common::getUserNameForCamIndex(7), "");
  Common::setStreamURLForCamIndex(7, "");
}

TEST_F(TableSourceTest, AddAndSaveRefuseAHostFieldThatIsNotAHostOrAnAddress) {
  store(2, "Yard");
  for (const char* host : {"192.0.2.60:9/x?a=", "admin@cam", "cam era"}) {
    TableSource t;
    t.view();
    fill(t, "Gate", "a", "a", 5, host);
    t.addButtonPressed();
    EXPECT_EQ(takeAlert(), hostFieldRefusal()) << host;
    EXPECT_EQ(Common::getNameCamForIndex(5), "") << host;
    select(t, 0);
    t.ui().camUrl->setText(host);
    t.saveButtonPressed();
    EXPECT_EQ(takeAlert(), hostFieldRefusal()) << host;
    EXPECT_EQ(Common::getURLForCamIndex(2), "10.0.0.1") << host;
  }
}

TEST_F(TableSourceTest, SaveMovesTheSelectedCameraAndEmptiesItsOldSlot) {
  store(2, "Yard");
  Common::setModelNameForCamIndex(2, "KELVO:ROOK");
  TableSource t;
  t.view();
  select(t, 0);
  t.ui().displayLocation->setCurrentIndex(7);
  t.saveButtonPressed();
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(Common::getNameCamForIndex(7), "Yard");
  EXPECT_EQ(Common::getPasswordForCamIndex(7), "pw");
  EXPECT_EQ(Common::getModelNameForCamIndex(7), "KELVO:ROOK") << "what the fields do not show moves along";
  for (const char* key : {"NameCam2", "URLCam2", "PortCam2", "UserNameCam2", "PasswordCam2", "ModelNameCam2"})
    EXPECT_TRUE(Common::storedText(key).isNull()) << key;
  EXPECT_EQ(Common::getPasswordForCamIndex(2), "");
  EXPECT_EQ(t.camObjects()[0].displayPosition(), 7);
  // Without a chosen position Save does nothing, silently.
  t.ui().displayLocation->setCurrentIndex(-1);
  t.ui().camName->setText("Renamed");
  t.saveButtonPressed();
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(Common::getNameCamForIndex(7), "Yard");
  Common::setModelNameForCamIndex(7, "");
}

TEST_F(TableSourceTest, SaveRefusesAnotherCamerasNameOrPosition) {
  store(1, "Hall");
  store(2, "Yard");
  TableSource t;
  t.view();
  select(t, 1);
  t.ui().camName->setText("Hall");
  t.saveButtonPressed();
  EXPECT_EQ(takeAlert(), "Camera name already exists.");
  t.ui().camName->setText("Yard");
  t.ui().displayLocation->setCurrentIndex(1);
  t.saveButtonPressed();
  EXPECT_EQ(takeAlert(), "This position already used by another camera.");
  EXPECT_EQ(Common::getNameCamForIndex(1), "Hall");
  // Its own name and position are fine.
  t.ui().displayLocation->setCurrentIndex(2);
  t.ui().camUrl->setText("10.0.0.2");
  t.saveButtonPressed();
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(Common::getURLForCamIndex(2), "10.0.0.2");
}

TEST_F(TableSourceTest, DeleteAndSaveReachTheSelectedCameraWhenTwoShareAName) {
  // The camera list adds cameras without comparing names, so two slots may hold one name.
  store(3, "Door", "10.0.0.3");
  store(8, "Door", "10.0.0.8");
  TableSource t;
  t.view();
  select(t, 1);
  EXPECT_EQ(t.ui().camUrl->text(), "10.0.0.8");
  t.deleteButtonPressed();
  EXPECT_EQ(answerQuestion("Delete"), "Delete the camera \u201cDoor\u201d?");
  EXPECT_EQ(Common::getNameCamForIndex(8), "");
  EXPECT_EQ(Common::getNameCamForIndex(3), "Door");
  ASSERT_EQ(t.numberOfRowsInTableView(), 1);
  EXPECT_EQ(t.camObjects()[0].displayPosition(), 3);
  EXPECT_EQ(t.ui().camName->text(), "");
  // The freed position takes a new camera in the same opening.
  fill(t, "Side", "a", "a", 8);
  t.addButtonPressed();
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(Common::getNameCamForIndex(8), "Side");
  // Nothing selected: Delete asks for a selection.
  t.ui().camerasList->clearSelection();
  t.deleteButtonPressed();
  EXPECT_EQ(takeAlert(), "Please select camera for deletion");
}

TEST_F(TableSourceTest, AddWithoutPositionListsButStoresNothing) {
  TableSource t;
  t.view();
  fill(t, "Loose", "a", "a", -1);
  t.addButtonPressed();
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(t.numberOfRowsInTableView(), 1);
  for (int slot = 0; slot <= 36; ++slot) EXPECT_EQ(Common::getNameCamForIndex(slot), "") << slot;
}

TEST_F(TableSourceTest, WebPageNeedsAHost) {
  TableSource t;
  t.view();
  t.configButtonPressed();
  QString informative;
  EXPECT_EQ(takeAlert(&informative), "Error!");
  EXPECT_EQ(informative, "Please select a camera to config");
}

}  // namespace

// Added by hand with two streams: the sub stream address is checked like the main one and
// stored beside it; selecting the camera shows it again.
TEST_F(TableSourceTest, AddByHandStoresTheSubStreamAddressBesideTheMainOne) {
  TableSource t;
  t.view();
  fill(t, "Gate", "a", "a", 5);
  t.ui().streamUrl->setText("rtsp://10.0.0.9:554/main");
  t.ui().subStreamUrl->setText("http://10.0.0.9/sub");
  t.addButtonPressed();
  EXPECT_EQ(takeAlert(), "The sub stream address must be an RTSP address such as rtsp://192.0.2.10:554/stream2.");
  EXPECT_EQ(Common::getNameCamForIndex(5), "");
  t.ui().subStreamUrl->setText("rtsp://10.0.0.9:554/sub ");
  t.addButtonPressed();
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(Common::getStreamURLForCamIndex(5), "rtsp://10.0.0.9:554/main");
  EXPECT_EQ(Common::getSubStreamURLForCamIndex(5), "rtsp://10.0.0.9:554/sub");
  t.setFieldsEmpty();
  EXPECT_EQ(t.ui().subStreamUrl->text(), "");
  select(t, 0);
  EXPECT_EQ(t.ui().subStreamUrl->text(), "rtsp://10.0.0.9:554/sub");
  Common::removeCameraKeys(5);
}
