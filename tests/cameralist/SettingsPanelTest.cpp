// The per-camera settings panel: what it shows of the store and what its Save writes.
#include "cameralist/panels/SettingsPanel.h"
#include "AlertCapture.h"
#include "settings/Common.h"
#include "settings/HostName.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

using namespace gw;

TEST(SettingsPanel, SaveRefusesAHostFieldThatIsNotAHostOrAnAddress) {
  SettingsPanel panel;
  panel.doShowWindow();
  panel.camUrl(5)->setText("192.0.2.60:9/x?a=");
  panel.camDuration(5)->setText("3");
  panel.saveSettingsCam(5);
  EXPECT_EQ(takeAlert(), hostFieldRefusal());
  EXPECT_EQ(Common::storedText("URLCam5"), "");
  EXPECT_EQ(Common::storedText("RecTimeCam5"), "") << "nothing of the camera is saved";
  panel.camUrl(5)->setText("");  // an empty host is no camera: saved as it is
  panel.saveSettingsCam(5);
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(Common::storedText("RecTimeCam5"), "3.000000");
  Common::removeStoredKey("RecTimeCam5");
}

TEST(SettingsPanel, LoadsTheStoreAndSavesOneCameraOnly) {
  SettingsPanel panel;
  panel.doShowWindow();
  panel.loadSettings();
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(panel.camUrl(k)->text(), "") << k;
    EXPECT_EQ(panel.camFileName(k)->text(), QStringLiteral("cam%1").arg(k));
    EXPECT_EQ(panel.camDuration(k)->text(), "5");
    EXPECT_EQ(panel.camStepper(k)->value(), 5);
  }
  Common::setRecordTimeForCamIndex(2, 7.9);
  Common::setURLFoeCamIndex(2, "10.0.0.2");
  panel.loadSettings();
  EXPECT_EQ(panel.camDuration(2)->text(), "7");
  EXPECT_EQ(panel.camUrl(2)->text(), "10.0.0.2");
  panel.camUrl(2)->setText("cam-two.local");
  panel.saveSettingsCam(2);
  EXPECT_EQ(Common::storedText("RecTimeCam2"), "7.000000");
  EXPECT_EQ(Common::getURLForCamIndex(2), "cam-two.local") << "the host the wall and the list use";
  EXPECT_EQ(Common::storedText("RecTimeCam1"), "") << "only camera 2 is written";

  panel.camFileName(3)->setText("");
  panel.camDuration(3)->setText("12 minutes");
  panel.saveSettingsCam(3);
  EXPECT_EQ(Common::getFileNameForCamIndex(3), "cam3");
  EXPECT_EQ(Common::storedText("RecTimeCam3"), "12.000000");
  panel.camDuration(3)->setText("soon");
  panel.saveSettingsCam(3);
  EXPECT_EQ(Common::storedText("RecTimeCam3"), "0.000000");

  panel.camStepper(4)->setValue(9);
  EXPECT_EQ(panel.camDuration(4)->text(), "9");
  // Showing again reloads, replacing unsaved edits.
  panel.loadSettings();
  EXPECT_EQ(panel.camDuration(4)->text(), "5");
  for (int k = 1; k <= 6; ++k) {
    Common::setURLFoeCamIndex(k, "");
    Common::storeText(QStringLiteral("RecTimeCam%1").arg(k), "");
  }
}

// The sub stream address and the wall's stream: loaded, checked like the main stream's address
// (the alert names the sub stream), stored with the camera.
TEST(SettingsPanel, SubStreamAddressAndWallStreamAreLoadedCheckedAndSaved) {
  SettingsPanel panel;
  panel.doShowWindow();
  Common::setURLFoeCamIndex(4, "192.0.2.40");
  Common::setSubStreamURLForCamIndex(4, "rtsp://192.0.2.40:554/sub");
  panel.loadSettings();
  EXPECT_EQ(panel.camSubStreamUrl(4)->text(), "rtsp://192.0.2.40:554/sub");
  EXPECT_EQ(panel.camWallStream(4)->currentText(), "sub stream");
  EXPECT_EQ(panel.camSubStreamUrl(5)->text(), "");

  panel.camSubStreamUrl(4)->setText("rtsp://192.0.2.40 /sub");
  panel.saveSettingsCam(4);
  EXPECT_TRUE(takeAlert().startsWith("The sub stream address must not contain spaces"));
  EXPECT_EQ(Common::getSubStreamURLForCamIndex(4), "rtsp://192.0.2.40:554/sub") << "nothing is saved";

  panel.camSubStreamUrl(4)->setText(" rtsp://192.0.2.40:554/stream2 ");
  panel.camWallStream(4)->setCurrentIndex(1);
  panel.saveSettingsCam(4);
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(Common::getSubStreamURLForCamIndex(4), "rtsp://192.0.2.40:554/stream2");
  EXPECT_EQ(Common::getWallStreamForCamIndex(4), "main");
  panel.loadSettings();
  EXPECT_EQ(panel.camWallStream(4)->currentText(), "main stream");
  panel.camSubStreamUrl(4)->clear();
  panel.camWallStream(4)->setCurrentIndex(0);
  panel.saveSettingsCam(4);
  EXPECT_EQ(Common::getSubStreamURLForCamIndex(4), "") << "one stream again";
  EXPECT_EQ(Common::getWallStreamForCamIndex(4), "");
  Common::removeCameraKeys(4);
}
