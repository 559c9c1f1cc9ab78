// Quitting: the confirmation's texts and buttons, Cancel, and the setup flag it records.
#include "app/GridwatchApplicationController.h"
#include "cameralist/CameraList.h"
#include "settings/Common.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

using namespace gw;

TEST(Quit, TheAlertAsksWithFixedTextsAndCancelChangesNothing) {
  // The list is empty here, and quitting with an empty list records NOTSET, so starting from SET
  // makes a wrongly accepted Cancel visible.
  Common::setApplicationSetupFlag("SET");
  GridwatchApplicationController app;
  app.QuitApp();
  QMessageBox* alert = app.quitAlert();
  // QuitApp returns while the alert is still open, which lets the test inspect it and press its
  // button.
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->windowTitle(), "Gridwatch");
  EXPECT_EQ(alert->text(), "Are you sure you want to quit Kelvo Gridwatch");
  EXPECT_EQ(alert->informativeText(), "All local recordings and motions alarms will be stopped.");
  EXPECT_EQ(alert->icon(), QMessageBox::Warning);
  ASSERT_EQ(alert->buttons().size(), 2);
  EXPECT_EQ(alert->defaultButton()->text(), "Quit");
  QAbstractButton* cancel = nullptr;
  for (QAbstractButton* b : alert->buttons())
    if (b->text() == "Cancel") cancel = b;
  ASSERT_TRUE(cancel);
  cancel->click();
  EXPECT_FALSE(app.quitAlert());
  EXPECT_EQ(Common::getApplicationSetupFlag(), "SET");
}

TEST(Quit, QuittingRecordsWhetherTheListHeldCameras) {
  // Each half starts from the flag value opposite to the one quitting should record, so a pass
  // proves that the flag was written.
  Common::setApplicationSetupFlag("SET");
  {
    // The inner scope destroys this controller before the camera is stored, so the second half
    // begins with a new one.
    GridwatchApplicationController app;
    app.awakeFromNib();
    app.alertDidEnd(GridwatchApplicationController::kAlertFirstButtonReturn);
    EXPECT_EQ(Common::getApplicationSetupFlag(), "NOTSET");  // the list was empty
  }
  Common::setNameForCamIndex(2, "Garage");
  Common::setApplicationSetupFlag("NOTSET");
  GridwatchApplicationController app;
  app.awakeFromNib();
  app.ShowListScreenWnd();  // the list loads its cameras from the store
  // The code after the first button's stands for Cancel: the flag must stay NOTSET although the
  // list now holds a camera.
  app.alertDidEnd(GridwatchApplicationController::kAlertFirstButtonReturn + 1);
  EXPECT_EQ(Common::getApplicationSetupFlag(), "NOTSET");
  app.alertDidEnd(GridwatchApplicationController::kAlertFirstButtonReturn);
  EXPECT_EQ(Common::getApplicationSetupFlag(), "SET");
}
