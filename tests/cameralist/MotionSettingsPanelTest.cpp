// The motion alarm's settings on the per-camera settings panel: what they show of the store,
// what Save writes (the per-slot keys, with the rest of the camera's record), the ONVIF address
// refused with a reason, and the ignored areas painted by mouse and by keyboard.
#include "AlertCapture.h"
#include "cameralist/panels/MotionMaskEditor.h"
#include "cameralist/panels/MotionSettingsBox.h"
#include "cameralist/panels/SettingsPanel.h"
#include "settings/Common.h"
#include "settings/MotionSettings.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace gw;

TEST(MotionSettingsPanel, LoadsAndSavesTheSourceTheOnvifAddressTheSensitivityAndTheMask) {
  Common::setURLFoeCamIndex(3, "192.0.2.30");
  Common::setMotionSourceForCamIndex(3, "onvif");
  Common::setOnvifURLForCamIndex(3, "http://192.0.2.30/onvif/device_service");
  SettingsPanel panel;
  panel.doShowWindow();
  panel.loadSettings();
  MotionSettingsBox* box = panel.camMotion(3);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->source()->currentText(), "ONVIF events");
  EXPECT_EQ(box->onvifUrl()->text(), "http://192.0.2.30/onvif/device_service");
  EXPECT_EQ(box->sensitivity()->currentText(), "Medium");
  EXPECT_FALSE(box->mask()->isEnabled()) << "the picture's settings do not apply to ONVIF events";
  EXPECT_EQ(panel.camMotion(1)->source()->currentText(), "Chosen by the camera");

  box->source()->setCurrentIndex(box->source()->findText("Motion in the picture"));
  EXPECT_TRUE(box->mask()->isEnabled());
  box->sensitivity()->setCurrentIndex(box->sensitivity()->findText("High"));
  box->mask()->resize(320, 180);
  // A drag along the top row paints its cells ignored; a click on an ignored cell clears it.
  QTest::mousePress(box->mask(), Qt::LeftButton, {}, QPoint(2, 2));
  QMouseEvent move(QEvent::MouseMove, QPointF(60, 2), box->mask()->mapToGlobal(QPointF(60, 2)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box->mask(), &move);
  QTest::mouseRelease(box->mask(), Qt::LeftButton, {}, QPoint(60, 2));
  EXPECT_EQ(box->mask()->mask().ignoredCount(), 7) << "cells 0 to 6 of a 10-pixel grid";
  QTest::mouseClick(box->mask(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(box->mask()->mask().ignored(0, 0));
  // From the keyboard: down, Space; the description follows.
  box->mask()->setFocus();
  QTest::keyClick(box->mask(), Qt::Key_Down);
  QTest::keyClick(box->mask(), Qt::Key_Space);
  EXPECT_TRUE(box->mask()->mask().ignored(0, 1));
  EXPECT_TRUE(box->mask()->accessibleDescription().startsWith("7 of 576 areas ignored. Area at column 1, row 2: ignored"))
      << box->mask()->accessibleDescription().toStdString();
  const QString mask = box->mask()->mask().text();

  box->onvifUrl()->setText("http://admin:pw@192.0.2.30/onvif/device_service");
  panel.saveSettingsCam(3);
  EXPECT_TRUE(takeAlert().contains("must not hold a user name or password"));
  EXPECT_EQ(Common::getMotionSourceForCamIndex(3), "onvif") << "nothing of the camera is saved";
  box->onvifUrl()->setText("rtsp://192.0.2.30/");
  panel.saveSettingsCam(3);
  EXPECT_TRUE(takeAlert().contains("device service"));
  box->onvifUrl()->setText(" http://192.0.2.31/onvif/device_service ");
  panel.saveSettingsCam(3);
  EXPECT_EQ(takeAlert(), "");
  EXPECT_EQ(Common::storedText("MotionSourceCam3"), "picture");
  EXPECT_EQ(Common::storedText("OnvifURLCam3"), "http://192.0.2.31/onvif/device_service");
  EXPECT_EQ(Common::storedText("MotionSensitivityCam3"), "high");
  EXPECT_EQ(Common::storedText("MotionMaskCam3"), mask);
  EXPECT_EQ(Common::storedText("MotionSourceCam2"), "") << "only camera 3 is written";

  box->clearMask()->click();
  box->source()->setCurrentIndex(0);
  panel.saveSettingsCam(3);
  EXPECT_EQ(Common::storedText("MotionMaskCam3"), "");
  EXPECT_EQ(Common::storedText("MotionSourceCam3"), "") << "chosen by the camera";
  Common::removeCameraKeys(3);
}

TEST(MotionSettings, WhateverTheFileHoldsReadsAsSomethingSound) {
  const struct {
    const char* stored;
    MotionSourceChoice source;
    MotionSensitivity sensitivity;
  } cases[] = {
      {"", MotionSourceChoice::Automatic, MotionSensitivity::Medium},
      {" Picture ", MotionSourceChoice::Picture, MotionSensitivity::Medium},
      {"onvif", MotionSourceChoice::Onvif, MotionSensitivity::Medium},
      {"stream", MotionSourceChoice::Stream, MotionSensitivity::Medium},
      {"high", MotionSourceChoice::Automatic, MotionSensitivity::High},
      {"LOW", MotionSourceChoice::Automatic, MotionSensitivity::Low},
      {"\x01garbage", MotionSourceChoice::Automatic, MotionSensitivity::Medium},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(motionSourceChoiceFrom(c.stored), c.source) << c.stored;
    EXPECT_EQ(motionSensitivityFrom(c.stored), c.sensitivity) << c.stored;
  }
  MotionMask mask;
  mask.setIgnored(0, 0, true);
  mask.setIgnored(31, 17, true);
  mask.setIgnored(32, 0, true);  // outside: nothing
  EXPECT_EQ(mask.ignoredCount(), 2);
  EXPECT_EQ(MotionMask::fromText(mask.text()), mask);
  EXPECT_EQ(mask.text().size(), 144);
  for (const QString& bad : {QString("zz"), mask.text().left(143), mask.text() + "0", QString(144, 'g')})
    EXPECT_TRUE(MotionMask::fromText(bad).isEmpty()) << bad.toStdString();
}
