// A connected slot whose stored camera changes in the camera list (here through the camera
// store, as the list saves it), against the camera simulator: a mended password or address
// connects the slot again, a save that changes nothing does not, a camera that leaves its slot
// takes the connection with it.
#include "CamsimProcess.h"
#include "media/Movie.h"
#include "settings/CameraStore.h"
#include "settings/Common.h"
#include "wall/CamsViewController.h"
#include "wall/QTPlayerViewSubclass.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace gw;
using gw::test::CamsimOptions;
using gw::test::CamsimProcess;

TEST(CameraChange, AMendedPasswordConnectsTheSlotAgainAndAnUnchangedSaveDoesNot) {
  CamsimProcess sim(CamsimOptions{.user = "joe", .password = "right one", .rtspAuth = true, .digestAuth = true});
  ASSERT_TRUE(sim.ready()) << sim.error();
  DataObject camera;
  camera.setCamName("Door");
  camera.setCamhost(QString::fromStdString(sim.host()));
  camera.setCamPort(QString::number(sim.port(1)));
  camera.setCamUserName("joe");
  camera.setCamPassword("wrong one");
  CameraStore::save(1, camera);

  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  ASSERT_TRUE(wall.ConnectCamByIndex(1));
  QTPlayerViewSubclass* tile = wall.descriptor(1)->camera();
  const std::shared_ptr<Movie> refused = wall.descriptor(1)->movie();
  ASSERT_TRUE(refused);
  ASSERT_TRUE(QTest::qWaitFor([&] { return refused->openError().kind() == OpenError::Kind::RefusedCredentials; }, 20000));

  CameraStore::save(1, CameraStore::load(1));  // saved as it was: the connection stays
  EXPECT_EQ(wall.descriptor(1)->movie(), refused);

  camera.setCamPassword("right one");
  CameraStore::save(1, camera);
  const std::shared_ptr<Movie> mended = wall.descriptor(1)->movie();
  ASSERT_TRUE(mended);
  EXPECT_NE(mended, refused);
  EXPECT_TRUE(QTest::qWaitFor([&] { return mended->state() == MovieState::Playing; }, 20000))
      << tile->stateText().toStdString();
  EXPECT_TRUE(tile->isConnectedCam());

  CameraStore::clear(1);  // the camera leaves the slot
  EXPECT_FALSE(tile->isConnectedCam());
  EXPECT_EQ(mended->state(), MovieState::Stopped);
}

// A settings file of an older version holds the credentials inside the stream address: the wall
// opens the address with them (the camera demands them), and they are no longer in the address.
TEST(CameraChange, CredentialsInAStoredStreamAddressAreUsedAndTakenOutOfIt) {
  CamsimProcess sim(CamsimOptions{.user = "joe", .password = "p@ss:w/rd% x", .rtspAuth = true, .digestAuth = true});
  ASSERT_TRUE(sim.ready()) << sim.error();
  Common::storeText("NameCam2", "Yard");
  Common::storeText("URLCam2", QString::fromStdString(sim.host()));
  Common::storeText("StreamURLCam2", QString::fromStdString(sim.rtspUrl(1, true)));

  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  ASSERT_TRUE(wall.ConnectCamByIndex(2));
  const std::shared_ptr<Movie> movie = wall.descriptor(2)->movie();
  ASSERT_TRUE(movie);
  EXPECT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, 20000))
      << wall.descriptor(2)->camera()->stateText().toStdString();
  EXPECT_EQ(Common::getStreamURLForCamIndex(2).toStdString(), sim.rtspUrl(1));
  EXPECT_EQ(Common::getUserNameForCamIndex(2), "joe");
  EXPECT_EQ(Common::getPasswordForCamIndex(2), "p@ss:w/rd% x");
  CameraStore::clear(2);
}
