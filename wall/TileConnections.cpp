#include "wall/TileConnections.h"

#include "media/Movie.h"
#include "settings/CameraStore.h"
#include "settings/Common.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QUrl>

namespace gw {

namespace {

// The live view's movie options for a slot: the slot's credentials, handed to the camera only
// when it asks for them.
MovieOptions liveOptions(const StreamAddress& address) {
  MovieOptions options;
  if (address.hasCredentials()) {
    options.access.userName = address.userName.toStdString();
    options.access.password = address.password.toStdString();
  }
  return options;
}

// A slot with neither a host nor a stream address of its own has no camera.
bool hasCamera(int n) {
  return !Common::getURLForCamIndex(n).isEmpty() || !Common::getStreamURLForCamIndex(n).trimmed().isEmpty();
}

// The slot's password is still to come from the keyring.
bool passwordPending(int n) { return !Common::getUserNameForCamIndex(n).isEmpty() && !Common::isPasswordKnown(n); }

}  // namespace

TileConnections::TileConnections(SlotTiles tiles) : tiles_(std::move(tiles)) {
  for (int n = 1; n <= 9; ++n) hadCamera_[size_t(n - 1)] = hasCamera(n);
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
  // The stored stream address, or the camera's own path on the slot's host and port.
  const StreamAddress address = streamAddressForCamIndex(n);
  const QUrl url(address.url);
  if (!Movie::canInitWithURL(url)) return false;
  std::shared_ptr<Movie> movie = Movie::movieWithURL(url, liveOptions(address));
  connect(movie.get(), &Movie::stateChanged, this, [this, n, raw = movie.get()] {
    if (CameraDescriptor* now = tiles_(n); now && now->movie().get() == raw) emit tileStateChanged(n);
  });
  connectedAddress_[size_t(n - 1)] = address;
  d->setMovie(movie);
  d->camera()->setMovie(movie);
  movie->play();
  d->camera()->setIsUndefined(false);
  d->camera()->setIsConnectedCam(true);
  d->camera()->update();
  emit tileConnected(n);
  emit tileStateChanged(n);
  return true;
}

void TileConnections::disconnectTile(int n) {
  CameraDescriptor* d = tiles_(n);
  if (n >= 1 && n <= 9) pendingConnect_[size_t(n - 1)] = false;
  if (!d || !d->camera() || !d->movie()) return;
  d->movie()->pause();
  d->camera()->setMovie(nullptr);
  d->camera()->setIsConnectedCam(false);
  d->camera()->update();
  emit tileDisconnected(n);
  emit tileStateChanged(n);
}

StreamAddress TileConnections::connectedAddress(int n) const {
  return n >= 1 && n <= 9 ? connectedAddress_[size_t(n - 1)] : StreamAddress{};
}

bool TileConnections::waitsForPassword(int n) const { return n >= 1 && n <= 9 && pendingConnect_[size_t(n - 1)]; }

void TileConnections::connectAll() {
  for (int n = 1; n <= 9; ++n) connectTile(n);
}

void TileConnections::disconnectAll() {
  for (int n = 1; n <= 9; ++n) disconnectTile(n);
}

void TileConnections::cameraRecordWritten(int n) {
  if (n < 1 || n > 9) return;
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
  const StreamAddress now = streamAddressForCamIndex(n);
  const StreamAddress& was = connectedAddress_[size_t(n - 1)];
  if (now.url == was.url && now.userName == was.userName && now.password == was.password) return;
  connectTile(n);  // the new movie takes the old one's place
}

void TileConnections::wallShown() {
  wallShown_ = true;
  for (int n = 1; n <= 9; ++n) {
    if (!connectWhenShown_[size_t(n - 1)]) continue;
    connectWhenShown_[size_t(n - 1)] = false;
    if (hasCamera(n)) connectTile(n);
  }
}

}  // namespace gw
