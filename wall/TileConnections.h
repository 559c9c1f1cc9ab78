#pragma once
// Which tile plays which camera: connecting a slot's tile to the live stream of the camera
// stored in the slot (its address and the credentials that go with it), disconnecting it, all
// at once, and following the camera store: a connected slot connects again when its stored
// camera changes (a password mended in the camera list, another address); a camera that leaves
// its slot takes the connection with it and leaves the tile "Undefined"; a camera that comes
// into an empty slot connects at once when the wall is shown, else when it is first shown.
//
// A camera may have two streams (a sub stream address beside its main one, the same
// credentials): a small tile shows the sub stream, a layout's big tile (the one-tile
// layout's, a mixed layout's first) and the full-screen tile the main one (WallStreams.h), and
// a tile changes between them without a black picture (MovieView::changeMovie). A sub stream that fails gives way to the main stream
// for the rest of the connection; a main stream that fails leaves a large tile on the sub
// stream that worked. A small tile zoomed in past the sub stream's pixels shows the main
// stream (its zoomed part cut from the full picture) and goes back to the sub stream when
// zoomed out or reset. The tile's tooltip and the control panel say which stream it shows, at
// what size, and why; a failing sub stream, or two streams of different shapes, is told once.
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
#include "settings/WallSlots.h"
#include "wall/CameraDescriptor.h"
#include "wall/WallStreams.h"

#include <QObject>
#include <QSet>
#include <QSize>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace gw {

class Movie;

class TileConnections : public QObject {
  Q_OBJECT
 public:
  explicit TileConnections(SlotTiles tiles);

  // Connects slot n's tile (1 to kWallSlots) to the stored camera: false when the slot has no camera
  // (the tile then says "Undefined"), has no tile yet, or its address cannot be opened. True
  // also while the slot waits for its password: it connects when the keyring answers. A
  // connected tile gets the new movie in place of the old one.
  bool connectTile(int n);
  // Stops slot n's live view; the movie stays with the descriptor until the next connection.
  void disconnectTile(int n);
  void connectAll();     // every slot in order
  void disconnectAll();  // every slot in order
  // The camera stored in slot n was written: a connected slot whose addresses, credentials or
  // wall stream changed connects again, one whose camera went is disconnected and says
  // "Undefined"; a camera new in the slot connects (once the wall is shown); a save that changes
  // nothing, or a slot the user disconnected whose camera stays, is left as it is.
  // cameraWritten(n) follows.
  void cameraRecordWritten(int n);
  // The wall's window is on the screen: cameras that came into their slots before connect now,
  // and those that come later connect at once.
  void wallShown();

  // What the wall shows large: the slot on the layout's big tile and the full-screen tile (0:
  // none for either). Tiles that should show the other stream now change to it.
  void setWallView(int largeSlot, int fullScreenSlot);

  // What slot n's live view opened last (the main stream's address and credentials); empty
  // before any.
  StreamAddress connectedAddress(int n) const;
  // Slot n connects once the keyring has answered for its password.
  bool waitsForPassword(int n) const;
  // The stream slot n's tile shows (Main before any connection), and the one it waits to
  // change to, if any.
  WallStream shownStream(int n) const;
  std::optional<WallStream> nextStream(int n) const;

 signals:
  void tileConnected(int n);     // the tile plays its new movie
  void tileDisconnected(int n);  // a tile with a movie stopped playing it
  // The tile shows another stream, learnt its size or sound, or says something new about them.
  void tileStreamChanged(int n);
  // Said to the user once per camera and kind: its sub stream fails (the wall shows the main
  // one instead), or its two streams differ in shape. `text` is the message, `detail` its why.
  void streamTrouble(int n, const QString& text, const QString& detail);
  // What slot n's tile says may have changed: its movie connects, plays, fails or stops.
  void tileStateChanged(int n);
  // The camera store wrote slot n and the tile follows it (the wall takes the name from here).
  void cameraWritten(int n);

 private:
  // `has`: the slot holds a camera now; `came`: it did not before this write.
  void followStoredCamera(int n, bool has, bool came);

  // One tile's two streams over one connection.
  struct Streams {
    bool hasSub = false;
    bool wallShowsMain = false;
    bool subFailed = false;
    bool mainFailed = false;   // since the tile last became large
    bool zoomWantsMain = false;  // zoomed past the sub stream's pixels
    WallStream shown = WallStream::Main;
    std::optional<WallStream> trying;  // the stream of the last change, until it proved itself
    std::uint64_t change = 0;          // counts changes: a late failure of an old one is ignored
    QString note;                      // why the tile does not show the stream it should
    std::array<QSize, 2> size{};       // each stream's picture size, once seen
    std::array<std::optional<bool>, 2> sound{};
    QMetaObject::Connection followed;  // the shown movie's state reports
  };
  Streams& streams(int n) { return streams_[size_t(n - 1)]; }
  const Streams& streams(int n) const { return streams_[size_t(n - 1)]; }
  WallStream wantedStream(int n) const;
  std::shared_ptr<Movie> openStream(int n, WallStream stream);
  void showWantedStream(int n);
  void wire(int n);
  void movieChanged(int n);
  void changeFailed(int n, const QString& why);
  void zoomChanged(int n);
  void follow(int n);
  void learnShownStream(int n);
  void describe(int n);
  void tellOnce(int n, const QString& key, const QString& text, const QString& detail);

  const SlotTiles tiles_;
  std::array<bool, kWallSlots> pendingConnect_{};
  std::array<bool, kWallSlots> wired_{};
  std::array<bool, kWallSlots> hadCamera_{};         // the slot held a camera at the last look
  std::array<bool, kWallSlots> connectWhenShown_{};  // a camera came into the slot before the wall showed
  bool wallShown_ = false;
  std::array<StreamAddress, kWallSlots> connectedAddress_{};
  std::array<StreamAddress, kWallSlots> connectedSub_{};
  std::array<QString, kWallSlots> connectedWallStream_{};
  std::array<Streams, kWallSlots> streams_{};
  std::array<QSet<QString>, kWallSlots> told_{};
  int largeSlot_ = 1;
  int fullScreenSlot_ = 0;
};

}  // namespace gw
