// A camera that sends sound and no picture, on the wall against the camera simulator: its tile
// says "Sound only" with the camera's name (on the tile, in its tooltip and its accessible
// description, in the camera list's status and the control panel), never "Connecting…".
#include "CamsimProcess.h"
#include "media/Movie.h"
#include "settings/Common.h"
#include "ui_ControlPanel.h"
#include "wall/CamsViewController.h"
#include "wall/ControlPanelController.h"
#include "wall/QTPlayerViewSubclass.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace gw;
using gw::test::CamsimOptions;
using gw::test::CamsimProcess;

TEST(SoundOnlyTile, SaysSoundOnlyWithTheCamerasNameEverywhereTheTileIsDescribed) {
  CamsimProcess sim(CamsimOptions{.codec = "none", .audio = "aac"});
  ASSERT_TRUE(sim.ready()) << sim.error();
  Common::setNameForCamIndex(1, "Intercom");
  Common::setURLFoeCamIndex(1, QString::fromStdString(sim.host()));
  Common::setPortForCamIndex(1, QString::number(sim.port(1)));

  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  ASSERT_TRUE(wall.ConnectCamByIndex(1));
  QTPlayerViewSubclass* tile = wall.descriptor(1)->camera();
  const std::shared_ptr<Movie> movie = wall.descriptor(1)->movie();
  ASSERT_TRUE(movie);
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, 20000))
      << tile->stateText().toStdString();
  EXPECT_EQ(tile->stateText(), "Sound only");
  EXPECT_EQ(wall.statusTextForCamIndex(1), "Sound only");
  EXPECT_TRUE(QTest::qWaitFor([&] { return tile->toolTip().contains("Sound only"); }, 5000)) << tile->toolTip().toStdString();
  EXPECT_TRUE(tile->toolTip().contains("Intercom"));
  EXPECT_TRUE(tile->accessibleDescription().startsWith("Sound only")) << tile->accessibleDescription().toStdString();
  EXPECT_TRUE(tile->accessibleTileName().contains("Intercom"));
  EXPECT_EQ(wall.controlPanel()->ui().statusLabel->text(), "Sound only");
  // The picture stays black; the name stands under the words even with the corner names hidden.
  tile->setNameShown(false);
  const QImage shot = tile->grab().toImage();
  int lit = 0;
  for (int y = shot.height() / 2 + tile->fontMetrics().height() / 2; y < shot.height() * 3 / 4; ++y)
    for (int x = 0; x < shot.width(); ++x) lit += qGray(shot.pixel(x, y)) > 128;
  EXPECT_GT(lit, 10) << "the name under the words";
}
