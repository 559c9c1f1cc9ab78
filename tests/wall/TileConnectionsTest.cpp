// Which tile plays which camera, without a wall window: what a save in the camera store does to
// a connected tile, and a slot that waits for the keyring. Movies go to a closed loopback port:
// nothing leaves the machine.
#include "wall/TileConnections.h"

#include "media/Movie.h"
#include "settings/CameraStore.h"
#include "settings/Common.h"
#include "tests/support/LateCredentialStore.h"
#include "tests/wall/WindowlessTiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>

using namespace gw;
using gw::test::LateCredentialStore;
using gw::test::WindowlessTiles;

namespace {

DataObject camera(const QString& name, const QString& user = "joe", const QString& password = "first") {
  DataObject c;
  c.setCamName(name);
  c.setCamhost("127.0.0.1");
  c.setCamPort("1");
  c.setCamUserName(user);
  c.setCamPassword(password);
  return c;
}

// Tells how often the tiles were connected.
struct Connections {
  explicit Connections(TileConnections& c) {
    QObject::connect(&c, &TileConnections::tileConnected, [this](int n) { connected.push_back(n); });
  }
  std::vector<int> connected;
};

}  // namespace

TEST(TileConnections, AStoredCameraConnectsItsTileAgainOnlyWhenWhatTheTileOpensChanged) {
  MemoryCredentialStore keyring;
  Common::setCredentialStore(&keyring);
  WindowlessTiles tiles;
  TileConnections connections(tiles.lookup());
  const DataObject door = camera("Door");
  const struct {
    const char* change;
    std::function<void(DataObject&)> edit;
    bool connectsAgain;
  } cases[] = {
      {"saved as it was", [](DataObject&) {}, false},
      {"another name only", [](DataObject& c) { c.setCamName("Back door"); }, false},
      {"another location only", [](DataObject& c) { c.setLocationName("Garden"); }, false},
      {"a mended password", [](DataObject& c) { c.setCamPassword("second"); }, true},
      {"another user name", [](DataObject& c) { c.setCamUserName("ann"); }, true},
      {"another port", [](DataObject& c) { c.setCamPort("2"); }, true},
      {"a stream address of its own", [](DataObject& c) { c.setStreamURL("rtsp://127.0.0.1:1/alt"); }, true},
  };
  for (const auto& c : cases) {
    CameraStore::save(3, door);
    ASSERT_TRUE(connections.connectTile(3)) << c.change;
    const std::shared_ptr<Movie> before = tiles.descriptor(3).movie();
    DataObject edited = door;
    c.edit(edited);
    CameraStore::save(3, edited);
    const std::shared_ptr<Movie> after = tiles.descriptor(3).movie();
    EXPECT_EQ(after != before, c.connectsAgain) << c.change;
    EXPECT_TRUE(tiles.view(3).isConnectedCam()) << c.change;
    EXPECT_EQ(tiles.view(3).movie(), after) << c.change;
    const StreamAddress stored = streamAddressForCamIndex(3);
    const StreamAddress opened = connections.connectedAddress(3);
    EXPECT_EQ(opened.url, stored.url) << c.change;
    EXPECT_EQ(opened.userName, stored.userName) << c.change;
    EXPECT_EQ(opened.password, stored.password) << c.change;
    EXPECT_EQ(after->url().toString(), stored.url) << c.change;
  }

  // A save in a slot whose tile does not play connects nothing.
  CameraStore::save(4, camera("Yard"));
  EXPECT_FALSE(tiles.descriptor(4).movie());
  EXPECT_FALSE(tiles.view(4).isConnectedCam());

  // The camera leaves its slot: the tile stops; its last movie stays with the descriptor.
  const std::shared_ptr<Movie> last = tiles.descriptor(3).movie();
  CameraStore::clear(3);
  EXPECT_FALSE(tiles.view(3).isConnectedCam());
  EXPECT_FALSE(tiles.view(3).movie());
  EXPECT_EQ(tiles.descriptor(3).movie(), last);
  EXPECT_EQ(last->state(), MovieState::Stopped);
  EXPECT_FALSE(connections.connectTile(3));
  EXPECT_TRUE(tiles.view(3).isUndefined());
  Common::setCredentialStore(nullptr);
}

TEST(TileConnections, ASlotWaitingForTheKeyringConnectsOnceWhenItAnswersAndNotAfterADisconnect) {
  LateCredentialStore keyring;
  Common::setCredentialStore(&keyring);
  WindowlessTiles tiles;
  TileConnections connections(tiles.lookup());
  Connections seen(connections);
  CameraStore::save(5, camera("Porch", "joe", "kept"));
  CameraStore::save(6, camera("Shed", "joe", "kept"));

  // Asked twice before the answer (the camera list's Connect All, then the button): one
  // connection when it comes, with the keyring's password.
  EXPECT_TRUE(connections.connectTile(5));
  EXPECT_TRUE(connections.connectTile(5));
  EXPECT_TRUE(connections.waitsForPassword(5));
  EXPECT_FALSE(tiles.descriptor(5).movie()) << "nothing opens before the password is known";
  // Asked and then disconnected before the answer: it stays disconnected.
  EXPECT_TRUE(connections.connectTile(6));
  connections.disconnectTile(6);
  EXPECT_FALSE(connections.waitsForPassword(6));
  // A save while waiting does not connect ahead of the answer either.
  CameraStore::save(5, camera("Porch", "joe", "kept"));
  EXPECT_TRUE(seen.connected.empty());

  keyring.answer();
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.connected, std::vector<int>{5});
  EXPECT_FALSE(connections.waitsForPassword(5));
  ASSERT_TRUE(tiles.descriptor(5).movie());
  EXPECT_TRUE(tiles.view(5).isConnectedCam());
  EXPECT_EQ(connections.connectedAddress(5).password, "kept");
  EXPECT_FALSE(tiles.descriptor(6).movie());
  EXPECT_FALSE(tiles.view(6).isConnectedCam());
  Common::setCredentialStore(nullptr);
}
