// Digital zoom on a real X display (a private Xvfb), the wall in this process against the camera
// simulator, the mouse and the keys given by xdotool as a user gives them: the wheel zooms about
// the pointer (the picture point under it stays), a drag pans, Ctrl − and Ctrl 0 step out and
// reset, and the same keys work in full screen. A small tile shows the sub stream until the
// zoom passes the sub stream's pixels; then the simulator serves the main stream instead, with
// a picture on the tile throughout, and the sub stream again once zoomed out. The menu items
// and the tile's own actions zoom through the accessibility interface too.
#include "CamsimProcess.h"
#include "Processes.h"
#include "media/Movie.h"
#include "media/present/PictureZoom.h"
#include "settings/CameraStore.h"
#include "wall/CamsViewController.h"
#include "wall/QTPlayerViewSubclass.h"
#include "wall/TileAccessibility.h"
#include "wall/TileZoomCommands.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace gw;
using namespace std::chrono_literals;
using gw::test::CamsimOptions;
using gw::test::CamsimProcess;

namespace {

std::string display;  // the private X server's, set by main

void run(std::vector<std::string> args) { gw::test::xdotool(display, std::move(args), 10s); }

// What the simulator serves camera 1: 'm' the main stream alone, 's' the sub stream alone.
char served(CamsimProcess& sim) {
  const auto c = sim.clients(1);
  return !c ? '?' : c->main == 1 && c->sub == 0 ? 'm' : c->sub == 1 && c->main == 0 ? 's' : '-';
}

// Waits until the simulator serves `want`, the tile showing a picture (no state text) at every
// look: a change of streams never leaves it black.
testing::AssertionResult servesKeepingThePicture(CamsimProcess& sim, QTPlayerViewSubclass* tile, char want) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 20000) {
    QTest::qWait(20);
    if (!tile->movie() || tile->movie()->currentFrame().isNull() || !tile->stateText().isEmpty())
      return testing::AssertionFailure() << "the tile lost its picture: " << tile->stateText().toStdString();
    if (served(sim) == want && !tile->nextMovie()) return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "served " << served(sim) << ", not " << want;
}

bool near(QRectF a, QRectF b, double tolerance) {
  return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance &&
         std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

// Where in the shown picture a point of the tile lies, in fractions of it.
QPointF fractionAt(QTPlayerViewSubclass* tile, QPoint at) {
  const QRectF picture = tile->pictureRect();
  return {(at.x() - picture.x()) / picture.width(), (at.y() - picture.y()) / picture.height()};
}

void pointAt(QTPlayerViewSubclass* tile, QPoint at) {
  const QPoint global = tile->mapToGlobal(at);
  run({"mousemove", std::to_string(global.x()), std::to_string(global.y())});
}

bool pressAccessibleAction(QAccessibleInterface* item, const QString& action) {
  QAccessibleActionInterface* actions = item ? item->actionInterface() : nullptr;
  if (!actions || !actions->actionNames().contains(action)) return false;
  actions->doAction(action);
  return true;
}

}  // namespace

TEST(Zoom, WheelKeysAndDragZoomTheTileAndPastTheSubStreamThePartComesFromTheMainStream) {
  CamsimProcess sim(CamsimOptions{.cameras = 1, .width = 1280, .height = 720, .subSize = "640x360", .subAudio = "none"});
  ASSERT_TRUE(sim.ready()) << sim.error();
  DataObject camera;
  camera.setCamName(QStringLiteral("Yard"));
  camera.setCamhost(QString::fromStdString(sim.host()));
  camera.setCamPort(QString::number(sim.port(1)));
  camera.setStreamURL(QString::fromStdString(sim.rtspUrl(1)));
  camera.setSubStreamURL(QString::fromStdString(sim.subRtspUrl(1)));
  CameraStore::save(1, camera);

  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  wall.SetCameraWindowMode(WallLayout::Nine);
  wall.ConnectAll();
  QTPlayerViewSubclass* tile = wall.descriptor(1)->camera();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile->movie() && !tile->movie()->currentFrame().isNull(); }, 30000));
  ASSERT_TRUE(servesKeepingThePicture(sim, tile, 's'));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile->movie()->pictureSize() == QSize(640, 360); }, 10000));
  EXPECT_EQ(tile->visibleSource(), QRectF(0, 0, 640, 360));
  EXPECT_FALSE(tile->accessibleDescription().contains("zoomed"));
  const QRectF picture = tile->pictureRect();
  const double devicePixels = picture.width() * tile->devicePixelRatioF();
  ASSERT_LT(devicePixels * PictureZoom::kStep, 640) << "the tile is too large for a first step within the sub stream";
  run({"windowfocus", "--sync", std::to_string(tile->window()->winId())});

  // The wheel, a third across and a quarter down the picture: that point stays where it is.
  const QPoint at = (picture.topLeft() + QPointF(picture.width() / 3, picture.height() / 4)).toPoint();
  const QPointF fraction = fractionAt(tile, at);
  const QPointF fixed = tile->zoom().pictureAt(fraction);
  pointAt(tile, at);
  int notches = 0;
  bool pastSub = false;
  while (!pastSub && notches < 6) {
    SCOPED_TRACE("notch " + std::to_string(notches + 1));
    run({"click", "4"});  // the wheel, one notch away from the user
    ++notches;
    const double factor = std::pow(PictureZoom::kStep, notches);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(tile->zoomFactor() - factor) < 1e-6; }, 5000))
        << tile->zoomFactor();
    const QPointF now = tile->zoom().pictureAt(fraction);
    EXPECT_NEAR(now.x(), fixed.x(), 1e-9);
    EXPECT_NEAR(now.y(), fixed.y(), 1e-9);
    const QSize size = tile->movie()->pictureSize();
    // The part starts where the fixed point less the pointer's share of the part is.
    EXPECT_TRUE(near(tile->visibleSource(),
                     QRectF((fixed.x() - fraction.x() / factor) * size.width(),
                            (fixed.y() - fraction.y() / factor) * size.height(), size.width() / factor,
                            size.height() / factor),
                     0.01));
    EXPECT_TRUE(tile->accessibleDescription().contains(tile->zoomText())) << tile->accessibleDescription().toStdString();
    pastSub = factor * devicePixels > 640;
    if (!pastSub) {
      QTest::qWait(1500);  // long enough for a change to reach the simulator
      EXPECT_EQ(served(sim), 's');
    }
  }
  ASSERT_TRUE(pastSub);
  EXPECT_GE(notches, 2);
  // Past the sub stream's pixels: the main stream, its pictures cut to the same part.
  ASSERT_TRUE(servesKeepingThePicture(sim, tile, 'm'));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile->movie()->pictureSize() == QSize(1280, 720); }, 10000));
  const double factor = tile->zoomFactor();
  EXPECT_TRUE(near(tile->visibleSource(),
                   QRectF((fixed.x() - fraction.x() / factor) * 1280, (fixed.y() - fraction.y() / factor) * 720,
                          1280 / factor, 720 / factor),
                   0.01));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QRectF part = tile->movie()->currentFramePart();
    return !tile->movie()->currentFrame().isNull() && near(part, tile->zoom().visiblePart(), 0.01);
  }, 10000));

  // A drag to the left by 60 pixels shows what lies right of the part.
  const QRectF beforeDrag = tile->visibleSource();
  run({"mousedown", "1"});
  const QPoint global = tile->mapToGlobal(at);
  run({"mousemove", std::to_string(global.x() - 30), std::to_string(global.y())});
  run({"mousemove", std::to_string(global.x() - 60), std::to_string(global.y())});
  run({"mouseup", "1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile->visibleSource() != beforeDrag; }, 5000));
  QTest::qWait(200);
  const QRectF dragged = tile->visibleSource();
  EXPECT_NEAR(dragged.x() - beforeDrag.x(), 60 / picture.width() * 1280 / factor, 0.5);
  EXPECT_NEAR(dragged.y(), beforeDrag.y(), 1e-6);

  // Ctrl − steps out about the middle; within the sub stream's pixels the tile goes back to it.
  bool backOnSub = false;
  while (tile->zoomFactor() > 1 + 1e-9) {
    const double before = tile->zoomFactor();
    run({"key", "ctrl+minus"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tile->zoomFactor() < before - 1e-9; }, 5000));
    if (tile->zoomFactor() * devicePixels <= 0.9 * 640 && !backOnSub) {
      EXPECT_TRUE(servesKeepingThePicture(sim, tile, 's')) << "at " << tile->zoomFactor();
      backOnSub = true;
    }
  }
  EXPECT_TRUE(backOnSub);
  EXPECT_FALSE(tile->accessibleDescription().contains("zoomed"));

  // Ctrl = zooms in about the middle of the part; Ctrl 0 shows the whole picture.
  run({"key", "ctrl+equal"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile->zoomFactor() > 1; }, 5000));
  run({"key", "ctrl+0"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile->zoomFactor() == 1; }, 5000));
  EXPECT_EQ(tile->visibleSource(), QRectF(0, 0, 640, 360));
  EXPECT_TRUE(servesKeepingThePicture(sim, tile, 's'));

  // The View menu's items, with their keys and tips, through their accessibility action.
  TileZoomCommands* commands = wall.zoomCommands();
  ASSERT_NE(commands, nullptr);
  QMenu* menu = nullptr;
  for (QObject* o : commands->zoomIn()->associatedObjects())
    if (auto* m = qobject_cast<QMenu*>(o)) menu = m;
  ASSERT_NE(menu, nullptr);
  QAccessibleInterface* menuItem = nullptr;
  QAccessibleInterface* menuAccessible = QAccessible::queryAccessibleInterface(menu);
  for (int i = 0; menuAccessible && i < menuAccessible->childCount(); ++i)
    if (menuAccessible->child(i)->text(QAccessible::Name).startsWith("Zoom In")) menuItem = menuAccessible->child(i);
  for (QAction* a : commands->actions()) {
    EXPECT_FALSE(a->toolTip().isEmpty()) << a->text().toStdString();
    EXPECT_FALSE(a->shortcut().isEmpty()) << a->text().toStdString();
  }
  ASSERT_TRUE(pressAccessibleAction(menuItem, QAccessibleActionInterface::pressAction()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tile->zoomFactor() > 1; }, 5000));
  // And the tile's own actions, as a screen reader offers them.
  QAccessibleInterface* tileAccessible = QAccessible::queryAccessibleInterface(tile);
  ASSERT_TRUE(pressAccessibleAction(tileAccessible, QString::fromLatin1(kZoomInAction)));
  EXPECT_NEAR(tile->zoomFactor(), 2, 1e-9);
  EXPECT_TRUE(tileAccessible->text(QAccessible::Description).contains(QString::fromUtf8("zoomed to 2\u00D7")))
      << tileAccessible->text(QAccessible::Description).toStdString();
  ASSERT_TRUE(pressAccessibleAction(tileAccessible, QString::fromLatin1(kResetZoomAction)));
  EXPECT_EQ(tile->zoomFactor(), 1);

  // Full screen: the main stream anyway, and the keys work in its own window.
  wall.toggleFullScreen(tile);
  ASSERT_TRUE(servesKeepingThePicture(sim, tile, 'm'));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile->window()->isVisible() && tile->window() != wall.descriptor(2)->camera()->window(); }, 5000));
  run({"windowfocus", "--sync", std::to_string(tile->window()->winId())});
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile->window()->isActiveWindow(); }, 5000));
  run({"key", "ctrl+plus"});  // Ctrl + as typed: Ctrl, Shift and the "=" key
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(tile->zoomFactor() - PictureZoom::kStep) < 1e-9; }, 5000));
  pointAt(tile, tile->rect().center());
  run({"click", "4"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(tile->zoomFactor() - 2) < 1e-9; }, 5000));
  run({"key", "ctrl+0"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile->zoomFactor() == 1; }, 5000));
  wall.exitFullScreen(tile);
  EXPECT_TRUE(servesKeepingThePicture(sim, tile, 's'));

  wall.disConnectAll();
  CameraStore::clear(1);
}

// The wall on a private X server of its own: the test's mouse and keys go nowhere else.
int main(int argc, char** argv) {
  const std::string log = (std::filesystem::temp_directory_path() / ("zoom-xvfb-" + std::to_string(::getpid()) + ".log")).string();
  gw::test::XvfbServer xvfb(log);
  if (!xvfb.ok()) {
    std::fprintf(stderr, "Xvfb did not start: %s\n", gw::test::tail(gw::test::readFile(log)).c_str());
    return 1;
  }
  display = xvfb.display();
  ::setenv("DISPLAY", display.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  int status = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    status = RUN_ALL_TESTS();
  }
  std::filesystem::remove(log);
  return status;
}
