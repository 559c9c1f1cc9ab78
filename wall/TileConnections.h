#pragma once
// Which tile plays which camera: connecting a slot's tile to the live stream of the camera
// stored in the slot (its address and the credentials that go with it), disconnecting it, all
// nine at once, and following the camera store: a connected slot connects again when its stored
// camera changes (a password mended in the camera list, another address); a camera that leaves
// its slot takes the connection with it and leaves the tile "Undefined"; a camera that comes
// into an empty slot connects at once when the wall is shown, else when it is first shown.
//
// It owns what each slot's live view opened and which slots wait for the keyring's answer
// before they connect; the tiles, their movies and their flags belong to the descriptors it
// is handed (it sets the movie and the connected and undefined flags of the tile). It reports
// each connection and disconnection so the wall can set its controls.
//
// Main thread only; it never waits (a slot whose password is not known yet connects when the
// keyring answers). Owned by the wall controller (CamsViewController), whose connection
// commands call it; it follows the camera store's writes by itself.
#include "settings/StreamAddress.h"
#include "wall/CameraDescriptor.h"

#include <QObject>

#include <array>

namespace gw {

class TileConnections : public QObject {
  Q_OBJECT
 public:
  explicit TileConnections(SlotTiles tiles);

  // Connects slot n's tile (1 to 9) to the stored camera: false when the slot has no camera
  // (the tile then says "Undefined"), has no tile yet, or its address cannot be opened. True
  // also while the slot waits for its password: it connects when the keyring answers. A
  // connected tile gets the new movie in place of the old one.
  bool connectTile(int n);
  // Stops slot n's live view; the movie stays with the descriptor until the next connection.
  void disconnectTile(int n);
  void connectAll();     // slots 1 to 9 in order
  void disconnectAll();  // slots 1 to 9 in order
  // The camera stored in slot n was written: a connected slot whose address or credentials
  // changed connects again, one whose camera went is disconnected and says "Undefined"; a camera
  // new in the slot connects (once the wall is shown); a save that changes nothing, or a slot the
  // user disconnected whose camera stays, is left as it is. cameraWritten(n) follows.
  void cameraRecordWritten(int n);
  // The wall's window is on the screen: cameras that came into their slots before connect now,
  // and those that come later connect at once.
  void wallShown();

  // What slot n's live view opened last (address and credentials); empty before any.
  StreamAddress connectedAddress(int n) const;
  // Slot n connects once the keyring has answered for its password.
  bool waitsForPassword(int n) const;

 signals:
  void tileConnected(int n);     // the tile plays its new movie
  void tileDisconnected(int n);  // a tile with a movie stopped playing it
  // What slot n's tile says may have changed: its movie connects, plays, fails or stops.
  void tileStateChanged(int n);
  // The camera store wrote slot n and the tile follows it (the wall takes the name from here).
  void cameraWritten(int n);

 private:
  // `has`: the slot holds a camera now; `came`: it did not before this write.
  void followStoredCamera(int n, bool has, bool came);

  const SlotTiles tiles_;
  std::array<bool, 9> pendingConnect_{};
  std::array<bool, 9> hadCamera_{};         // the slot held a camera at the last look
  std::array<bool, 9> connectWhenShown_{};  // a camera came into the slot before the wall showed
  bool wallShown_ = false;
  std::array<StreamAddress, 9> connectedAddress_{};
};

}  // namespace gw
