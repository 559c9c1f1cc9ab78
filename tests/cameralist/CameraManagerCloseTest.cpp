// The camera manager's panel closed by each way a user has (close control, Escape, its Close
// button): the sheet ends with 1 and the camera list window below is usable again.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

#include "cameralist/panels/CameraManager.h"
#include "ui_CameraManagerController.h"

namespace gw {
namespace {

TEST(CameraManager, ThePanelClosedAnyWayEndsTheSheet) {
  struct Way {
    const char* what;
    std::function<void(CameraManager&)> close;
  };
  const Way ways[] = {
      {"close control", [](CameraManager& m) { m.ConfigPanel()->close(); }},
      {"Escape", [](CameraManager& m) { QTest::keyClick(m.ConfigPanel(), Qt::Key_Escape); }},
      {"Close button", [](CameraManager& m) { m.ui().btnClose->click(); }},
  };
  for (const Way& way : ways) {
    QWidget list;
    list.show();
    CameraManager manager;
    manager.beginSheet(&list);
    QDialog* panel = manager.ConfigPanel();
    ASSERT_TRUE(panel->isVisible()) << way.what;
    ASSERT_EQ(QApplication::activeModalWidget(), panel) << way.what;

    way.close(manager);
    EXPECT_FALSE(panel->isVisible()) << way.what;
    EXPECT_EQ(panel->result(), 1) << way.what;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << way.what;

    // Shown again, it closes again: the watch stays with the panel.
    manager.beginSheet(&list);
    ASSERT_TRUE(panel->isVisible()) << way.what;
    way.close(manager);
    EXPECT_FALSE(panel->isVisible()) << way.what;
  }
}

}  // namespace
}  // namespace gw
