// The stream address a camera may be given in the settings panel and the camera manager: what
// is refused and with which sentence, and where an accepted one goes.
#include "AlertCapture.h"
#include "cameralist/panels/SettingsPanel.h"
#include "cameralist/panels/StreamAddressField.h"
#include "cameralist/panels/TableSource.h"
#include "settings/Common.h"
#include "ui_TableSource.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace gw;

namespace {

const QString kNotRtsp = "The stream address must be an RTSP address such as rtsp://192.0.2.10:554/stream1.";
const QString kCredentials =
    "The stream address must not hold a user name or password. Enter them in the camera's User name and "
    "Password fields instead.";

TEST(StreamAddressField, RefusesWhatIsNotAnRtspAddressOfAHostWithoutCredentials) {
  const struct {
    const char* text;
    QString problem;
  } cases[] = {
      {"", ""},  // the camera's own stream on its host and port
      {"rtsp://relay.example:8554/frontdoor", ""},
      {"  rtsp://192.0.2.7/cam/realmonitor?channel=1&subtype=0 ", ""},
      {"RTSP://[2001:db8::7]:554/stream1", ""},
      {"rtsp://192.0.2.7/path@with-at", ""},  // "@" in a path is only a path
      {"http://192.0.2.7/video", kNotRtsp},
      {"192.0.2.7:554/stream1", kNotRtsp},
      {"rtsp://192.0.2.7:99999/x", kNotRtsp},
      {"rtsp:///stream1", "The stream address needs a host."},
      {"rtsp://192.0.2.7/front door", "The stream address must not contain spaces or control characters."},
      {"rtsp://192.0.2.7/x\x1b[2J", "The stream address must not contain spaces or control characters."},
      {"rtsp://admin:secret@192.0.2.7/stream1", kCredentials},
      {"rtsp://admin@192.0.2.7/stream1", kCredentials},
      {"rtsp://admin:p@ss@192.0.2.7/stream1", kCredentials},
      {"rtsp://admin:pa/ss@192.0.2.7/stream1", kCredentials},  // a "/" in the password
  };
  for (const auto& c : cases) EXPECT_EQ(streamAddressProblem(QString::fromUtf8(c.text)), c.problem) << c.text;
}

TEST(StreamAddressField, TheSettingsPanelStoresItOrRefusesTheWholeSave) {
  SettingsPanel panel;
  panel.doShowWindow();
  panel.loadSettings();
  EXPECT_EQ(panel.camStreamUrl(2)->text(), "");
  EXPECT_FALSE(panel.camStreamUrl(2)->accessibleName().isEmpty());
  EXPECT_FALSE(panel.camStreamUrl(2)->toolTip().isEmpty());
  panel.camUrl(2)->setText("192.0.2.2");
  panel.camStreamUrl(2)->setText("rtsp://");
  panel.saveSettingsCam(2);
  EXPECT_FALSE(takeAlert().isEmpty());
  EXPECT_EQ(Common::getURLForCamIndex(2), "") << "nothing of a refused save is written";
  // Credentials in the address go to the camera's user name and password; the address and the
  // field keep the rest.
  panel.camStreamUrl(2)->setText("rtsp://ad%20min:p%40ss@192.0.2.2/live");
  panel.saveSettingsCam(2);
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(Common::getStreamURLForCamIndex(2), "rtsp://192.0.2.2/live");
  EXPECT_EQ(Common::getUserNameForCamIndex(2), "ad min");
  EXPECT_EQ(Common::getPasswordForCamIndex(2), "p@ss");
  EXPECT_EQ(panel.camStreamUrl(2)->text(), "rtsp://192.0.2.2/live");
  panel.camStreamUrl(2)->setText(" rtsp://relay.example:8554/frontdoor ");
  panel.saveSettingsCam(2);
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(Common::getStreamURLForCamIndex(2), "rtsp://relay.example:8554/frontdoor");
  EXPECT_EQ(Common::getURLForCamIndex(2), "192.0.2.2");
  panel.loadSettings();
  EXPECT_EQ(panel.camStreamUrl(2)->text(), "rtsp://relay.example:8554/frontdoor");
  Common::setStreamURLForCamIndex(2, "");
  Common::setURLFoeCamIndex(2, "");
}

TEST(StreamAddressField, TheCameraManagerStoresItWithTheCameraAndEmptiesItWithTheSlot) {
  TableSource t;
  auto& u = t.ui();
  u.camName->setText("Front door");
  u.camUrl->setText("192.0.2.5");
  u.camPort->setText("80");
  u.userName->setText("admin");
  u.password->setText("pw");
  u.confirmPassword->setText("pw");
  u.displayLocation->setCurrentIndex(5);
  // The address's credentials win over the fields' and go into them.
  u.streamUrl->setText("rtsp://viewer:v%2Fpw@relay.example:8554/frontdoor");
  t.addButtonPressed();
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(Common::getStreamURLForCamIndex(5), "rtsp://relay.example:8554/frontdoor");
  EXPECT_EQ(Common::getUserNameForCamIndex(5), "viewer");
  EXPECT_EQ(Common::getPasswordForCamIndex(5), "v/pw");
  EXPECT_EQ(u.streamUrl->text(), "rtsp://relay.example:8554/frontdoor");
  EXPECT_EQ(u.confirmPassword->text(), "v/pw");

  // Moved by Save, it goes along; the old slot keeps none.
  u.camerasList->setCurrentRow(0);
  EXPECT_EQ(u.streamUrl->text(), "rtsp://relay.example:8554/frontdoor");
  u.displayLocation->setCurrentIndex(6);
  t.saveButtonPressed();
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(Common::getStreamURLForCamIndex(6), "rtsp://relay.example:8554/frontdoor");
  EXPECT_EQ(Common::getStreamURLForCamIndex(5), "");
  t.deleteButtonPressed();
  answerQuestion("Delete");
  EXPECT_EQ(Common::getStreamURLForCamIndex(6), "");
  EXPECT_EQ(u.streamUrl->text(), "");
}

}  // namespace
