#include "wall/TileConnections.h"

#include "media/Movie.h"
#include "settings/CameraStore.h"
#include "settings/Common.h"
#include "settings/WallSlots.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QUrl>

namespace gw {

namespace {

// A slot with neither a host nor a stream address of its own has no camera.
bool hasCamera(int n) {
  return !Common::getURLForCamIndex(n).isEmpty() || !Common::getStreamURLForCamIndex(n).trimmed().isEmpty();
}

// The slot's password is still to come from the keyring.
bool passwordPending(int n) { return !Common::getUserNameForCamIndex(n).isEmpty() && !Common::isPasswordKnown(n); }

}  // namespace

TileConnections::TileConnections(SlotTiles tiles) : tiles_(std::move(tiles)) {
  for (int n = 1; n <= kWallSlots; ++n) hadCamera_[size_t(n - 1)] = hasCamera(n);
  connect(&CameraStore::events(), &CameraStoreEvents::slotWritten, this, &TileConnections::cameraRecordWritten);
  connect(&CameraStore::events(), &CameraStoreEvents::cameraMoved, this, [this](int from, int to) {
    cameraRecordWritten(from);
    cameraRecordWritten(to);
  });
}

bool TileConnections::connectTile(int n) {
  CameraDescriptor* d = tiles_(n);
  if (!hasCamera(n)) {
    if (d && d->camera()) {
      d->camera()->setIsUndefined(true);
      d->camera()->update();
    }
    return false;
  }
  if (!d || !d->camera()) return false;  // the tiles do not exist before the window loads
  // The connection needs the password: until the keyring has answered for the slot (at start-up,
  // a few milliseconds), the slot connects when the answer comes.
  if (passwordPending(n)) {
    const bool waiting = pendingConnect_[size_t(n - 1)];
    pendingConnect_[size_t(n - 1)] = true;
    if (!waiting)
      Common::whenPasswordKnown(n, this, [this, n] {
        if (!pendingConnect_[size_t(n - 1)]) return;  // disconnected meanwhile
        pendingConnect_[size_t(n - 1)] = false;
        connectTile(n);
      });
    return true;
  }
  pendingConnect_[size_t(n - 1)] = false;
  // The stored stream address, or the camera's own path on the slot's host and port; and the
  // sub stream, if the camera has one.
  const StreamAddress address = streamAddressForCamIndex(n);
  if (!Movie::canInitWithURL(QUrl(address.url))) return false;
  const StreamAddress sub = subStreamAddressForCamIndex(n);
  connectedAddress_[size_t(n - 1)] = address;
  connectedSub_[size_t(n - 1)] = sub;
  connectedWallStream_[size_t(n - 1)] = Common::getWallStreamForCamIndex(n);
  Streams& s = streams(n);
  disconnect(s.followed);
  const std::uint64_t change = s.change;
  s = Streams{};  // a new connection: each stream gets its chance again
  s.change = change + 1;
  s.hasSub = !sub.url.isEmpty() && Movie::canInitWithURL(QUrl(sub.url));
  s.wallShowsMain = connectedWallStream_[size_t(n - 1)] == kWallShowsMain;
  wire(n);
  s.shown = wantedStream(n);
  std::shared_ptr<Movie> movie = openStream(n, s.shown);
  d->setMovie(movie);
  if (s.shown == WallStream::Sub) {
    // Watched until its first picture: a sub stream that fails gives way to the main one.
    s.trying = WallStream::Sub;
    d->camera()->setMovie(nullptr);
    d->camera()->changeMovie(movie);
  } else {
    d->camera()->setMovie(movie);
  }
  movie->play();
  d->camera()->setIsUndefined(false);
  d->camera()->setIsConnectedCam(true);
  follow(n);
  describe(n);
  d->camera()->update();
  emit tileConnected(n);
  emit tileStateChanged(n);
  return true;
}

void TileConnections::disconnectTile(int n) {
  CameraDescriptor* d = tiles_(n);
  if (n >= 1 && n <= kWallSlots) pendingConnect_[size_t(n - 1)] = false;
  if (!d || !d->camera() || !d->movie()) return;
  d->movie()->pause();
  d->camera()->setMovie(nullptr);  // and a change to the other stream, if one waits
  d->camera()->setIsConnectedCam(false);
  disconnect(streams(n).followed);
  streams(n).trying.reset();
  ++streams(n).change;
  describe(n);
  d->camera()->update();
  emit tileDisconnected(n);
  emit tileStateChanged(n);
}

StreamAddress TileConnections::connectedAddress(int n) const {
  return n >= 1 && n <= kWallSlots ? connectedAddress_[size_t(n - 1)] : StreamAddress{};
}

bool TileConnections::waitsForPassword(int n) const { return n >= 1 && n <= kWallSlots && pendingConnect_[size_t(n - 1)]; }

void TileConnections::connectAll() {
  for (int n = 1; n <= kWallSlots; ++n) connectTile(n);
}

void TileConnections::disconnectAll() {
  for (int n = 1; n <= kWallSlots; ++n) disconnectTile(n);
}

void TileConnections::cameraRecordWritten(int n) {
  if (n < 1 || n > kWallSlots) return;
  const bool has = hasCamera(n);
  const bool came = has && !hadCamera_[size_t(n - 1)];
  hadCamera_[size_t(n - 1)] = has;
  followStoredCamera(n, has, came);
  emit cameraWritten(n);
}

void TileConnections::followStoredCamera(int n, bool has, bool came) {
  CameraDescriptor* d = tiles_(n);
  if (!has) {
    connectWhenShown_[size_t(n - 1)] = false;
    disconnectTile(n);
    if (d && d->camera()) {
      d->camera()->setIsUndefined(true);
      d->camera()->update();
    }
    return;
  }
  if (d && d->camera() && d->camera()->isUndefined()) {
    d->camera()->setIsUndefined(false);
    d->camera()->update();
  }
  if (came) {
    // A camera new in its slot: the user expects it on the wall without asking again.
    if (wallShown_ && d && d->camera())
      connectTile(n);
    else
      connectWhenShown_[size_t(n - 1)] = true;
    return;
  }
  if (!d || !d->camera() || !d->camera()->isConnectedCam() || !d->movie()) return;
  // Until the keyring has answered, the stored password is not known yet: that answer connects.
  if (passwordPending(n)) return;
  const auto same = [](const StreamAddress& a, const StreamAddress& b) {
    return a.url == b.url && a.userName == b.userName && a.password == b.password;
  };
  if (same(streamAddressForCamIndex(n), connectedAddress_[size_t(n - 1)]) &&
      same(subStreamAddressForCamIndex(n), connectedSub_[size_t(n - 1)]) &&
      Common::getWallStreamForCamIndex(n) == connectedWallStream_[size_t(n - 1)])
    return;
  connectTile(n);  // the new movie takes the old one's place
}

void TileConnections::wallShown() {
  wallShown_ = true;
  for (int n = 1; n <= kWallSlots; ++n) {
    if (!connectWhenShown_[size_t(n - 1)]) continue;
    connectWhenShown_[size_t(n - 1)] = false;
    if (hasCamera(n)) connectTile(n);
  }
}

}  // namespace gw
