// Cameras with two streams on the wall, against the camera simulator (seen from its side: which
// stream each camera serves to the wall): small tiles play the sub stream, the one-tile layout
// and full screen the main one; a tile that changes keeps a picture on the screen throughout and
// its old stream is closed once the new one shows; the tile and the control panel say which
// stream and what size, and what a silent sub stream means for the sound. Bad input: a sub
// stream that fails gives way to the main one, a main stream that fails keeps the sub stream on
// a full-screen tile, two streams of different shapes are letterboxed; each is told once.
#include "CamsimProcess.h"
#include "media/Movie.h"
#include "settings/CameraStore.h"
#include "settings/Common.h"
#include "wall/CamsViewController.h"
#include "wall/ControlPanelController.h"
#include "wall/QTPlayerViewSubclass.h"
#include "ui_ControlPanel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <functional>

using namespace gw;
using gw::test::CamsimOptions;
using gw::test::CamsimProcess;

namespace {

void storeCamera(int slot, const CamsimProcess& sim, int k, const std::string& main, const std::string& sub) {
  DataObject camera;
  camera.setCamName(QStringLiteral("Cam %1").arg(slot));
  camera.setCamhost(QString::fromStdString(sim.host()));
  camera.setCamPort(QString::number(sim.port(k)));
  camera.setStreamURL(QString::fromStdString(main));
  camera.setSubStreamURL(QString::fromStdString(sub));
  CameraStore::save(slot, camera);
}

// What the simulator serves each of the cameras 1 to n: 'm' the main stream alone, 's' the sub
// stream alone, '-' neither or both.
std::string served(CamsimProcess& sim, int n) {
  std::string out;
  for (int k = 1; k <= n; ++k) {
    const auto c = sim.clients(k);
    out += !c ? '?' : c->main == 1 && c->sub == 0 ? 'm' : c->sub == 1 && c->main == 0 ? 's' : '-';
  }
  return out;
}

// Waits for `done`, meanwhile checking every tile of `tiles` shows a picture and no
// "Connecting…" (a tile that changes streams keeps the last picture of the one it leaves).
bool waitKeepingPictures(CamsViewController& wall, const std::vector<int>& tiles, const std::function<bool()>& done,
                         std::string* lost) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 20000) {
    QTest::qWait(20);
    for (int n : tiles) {
      QTPlayerViewSubclass* view = wall.descriptor(n)->camera();
      if (!view->movie() || view->movie()->currentFrame().isNull() || !view->stateText().isEmpty()) {
        *lost = "tile " + std::to_string(n) + " lost its picture: " + view->stateText().toStdString();
        return false;
      }
    }
    if (done()) return true;
  }
  return false;
}

bool waitPlaying(CamsViewController& wall, int tiles) {
  return QTest::qWaitFor(
      [&] {
        for (int n = 1; n <= tiles; ++n)
          if (!wall.descriptor(n)->movie() || wall.descriptor(n)->movie()->currentFrame().isNull()) return false;
        return true;
      },
      30000);
}

}  // namespace

TEST(TwoStreams, SmallTilesPlayTheSubStreamAndTheLargeTileTheMainOneWithoutLosingThePicture) {
  CamsimProcess sim(CamsimOptions{.cameras = 4, .subSize = "320x240", .subAudio = "none"});
  ASSERT_TRUE(sim.ready()) << sim.error();
  for (int k = 1; k <= 4; ++k) storeCamera(k, sim, k, sim.rtspUrl(k), sim.subRtspUrl(k));
  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  wall.SetCameraWindowMode(WallLayout::Nine);
  wall.ConnectAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return served(sim, 4) == "ssss"; }, 30000)) << served(sim, 4);
  ASSERT_TRUE(waitPlaying(wall, 4));
  QTPlayerViewSubclass* three = wall.descriptor(3)->camera();

  const struct {
    const char* step;
    std::function<void()> act;
    const char* served;         // by the simulator, cameras 1 to 4
    const char* tileThree;      // the start of tile 3's stream text
    const char* soundOfThree;   // what tile 3 says of its sound
  } steps[] = {
      {"nine tiles", [] {}, "ssss", "Sub stream, 320 \u00D7 240", "No sound: the sub stream has none"},
      {"one tile", [&] { wall.SetCameraWindowMode(WallLayout::One); }, "msss", "Sub stream, 320 \u00D7 240",
       "No sound: the sub stream has none"},
      {"four tiles", [&] { wall.SetCameraWindowMode(WallLayout::Four); }, "ssss", "Sub stream", nullptr},
      {"tile 3 full screen", [&] { wall.toggleFullScreen(three); }, "ssms", "Main stream, 640 \u00D7 480", ""},
      {"back from full screen", [&] { wall.exitFullScreen(three); }, "ssss", "Sub stream, 320 \u00D7 240",
       "Sound in full screen only: the sub stream has none"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.act();
    std::string lost;
    EXPECT_TRUE(waitKeepingPictures(wall, {1, 2, 3, 4}, [&] { return served(sim, 4) == s.served; }, &lost))
        << served(sim, 4) << " " << lost;
    // The tile learns the size with the first picture of its new stream.
    EXPECT_TRUE(QTest::qWaitFor([&] { return three->streamText().startsWith(s.tileThree); }, 5000))
        << three->streamText().toStdString();
    EXPECT_TRUE(three->toolTip().contains(three->streamText())) << three->toolTip().toStdString();
    EXPECT_TRUE(three->accessibleDescription().contains(three->streamText()));
    if (s.soundOfThree) {
      EXPECT_EQ(three->soundNote(), s.soundOfThree);
    }
  }
  // The control panel says what the selected tile does.
  wall.mousePressed(1, three);
  const QString panel = wall.controlPanel()->ui().streamStatusLabel->text();
  EXPECT_TRUE(panel.contains("Sub stream, 320 \u00D7 240")) << panel.toStdString();
  EXPECT_TRUE(panel.contains("Sound in full screen only")) << panel.toStdString();
  EXPECT_EQ(wall.streamAlertsShown(), 0);
  wall.disConnectAll();
  for (int k = 1; k <= 4; ++k) CameraStore::clear(k);
}

// Bad input, one camera in the nine-tile layout, then full screen and back.
TEST(TwoStreams, AStreamThatFailsGivesWayToTheOneThatWorksAndIsToldOnce) {
  CamsimProcess sim(CamsimOptions{.cameras = 1, .subSize = "320x180"});
  ASSERT_TRUE(sim.ready()) << sim.error();
  const std::string nowhere = "rtsp://" + sim.host() + ":" + std::to_string(sim.port(1)) + "/no-such-stream";
  const struct {
    const char* name;
    std::string main, sub;
    const char* servedSmall;  // the simulator serves the small tile: 'm', 's' or '-' (nothing)
    const char* servedLarge;  // ... and the full-screen tile
    const char* noteSmall;    // in the small tile's stream text
    const char* noteLarge;
    int messages;             // told to the user, once
  } cases[] = {
      {"the sub stream fails", sim.rtspUrl(1), nowhere, "m", "m", "The sub stream failed", "The sub stream failed", 1},
      {"the main stream fails", nowhere, sim.subRtspUrl(1), "s", "s", "Sub stream", "The main stream failed", 0},
      // 640 x 480 and 320 x 180: each is shown whole, with black bars, never stretched.
      {"the streams differ in shape", sim.rtspUrl(1), sim.subRtspUrl(1), "s", "m", "Sub stream",
       "differ in shape", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storeCamera(1, sim, 1, c.main, c.sub);
    CamsViewController wall;
    wall.doShowCameraViewControllerWindow();
    wall.SetCameraWindowMode(WallLayout::Nine);
    ASSERT_TRUE(wall.ConnectCamByIndex(1));
    QTPlayerViewSubclass* tile = wall.descriptor(1)->camera();
    ASSERT_TRUE(waitPlaying(wall, 1)) << tile->stateText().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return served(sim, 1) == c.servedSmall; }, 20000)) << served(sim, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tile->streamText().contains(c.noteSmall); }, 20000))
        << tile->streamText().toStdString();

    wall.toggleFullScreen(tile);
    std::string lost;
    EXPECT_TRUE(waitKeepingPictures(wall, {1}, [&] { return tile->streamText().contains(c.noteLarge); }, &lost))
        << tile->streamText().toStdString() << " " << lost;
    EXPECT_TRUE(QTest::qWaitFor([&] { return served(sim, 1) == c.servedLarge; }, 20000)) << served(sim, 1);
    // Whole and unstretched: the picture has the shape of the stream it comes from.
    const QImage& picture = tile->movie()->currentFrame();
    const QSize own = tile->movie()->pictureSize();
    ASSERT_FALSE(own.isEmpty());
    EXPECT_NEAR(double(picture.width()) / picture.height(), double(own.width()) / own.height(), 0.03);

    wall.exitFullScreen(tile);
    QTest::qWait(500);
    EXPECT_TRUE(waitKeepingPictures(wall, {1}, [&] { return served(sim, 1) == c.servedSmall; }, &lost))
        << served(sim, 1) << " " << lost;
    EXPECT_EQ(wall.streamAlertsShown(), c.messages);
    if (c.messages) {
      ASSERT_TRUE(wall.streamAlert());
      EXPECT_TRUE(wall.streamAlert()->text().contains("camera 1 (Cam 1)")) << wall.streamAlert()->text().toStdString();
      wall.streamAlert()->close();
    }
    wall.disConnectAll();
    CameraStore::clear(1);
  }
}
