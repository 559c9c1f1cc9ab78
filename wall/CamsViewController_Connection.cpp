// Selecting slots, mouse and key input from the tiles, connecting and disconnecting slots.
#include "wall/CamsViewController.h"

#include "platform/video/Movie.h"
#include "rtsp/live/LiveSource.h"
#include "settings/Common.h"
#include "settings/StreamAddress.h"
#include "ui_CamViewScreen.h"
#include "wall/ControlPanelController.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QUrl>

#include <cstdlib>
#include <cstring>

namespace gw {

void CamsViewController::selectCameraByIndex(int n) {
  for (auto& d : cameras_) {
    if (!d || !d->camera()) continue;
    const bool selected = d->camera()->camIndex() == n;
    d->camera()->setIsSelected(selected);
    // The selected slot is heard even while mute is on; the others are muted.
    if (d->movie()) d->movie()->setMuted(!selected);
    d->refreshHolder();
  }
}

void CamsViewController::mousePressed(int clickCount, QTPlayerViewSubclass* view) {
  if (clickCount == 2) {
    if (!isFullScreen_) toggleFullScreen(view);
    return;
  }
  selectedCamIndex_ = view->camIndex();
  selectCameraByIndex(selectedCamIndex_);
  showControlPanelForSelection();
  if (Common::getNameCamForIndex(selectedCamIndex_).isEmpty()) {
    disableAllButtons();
  } else if (view->isConnectedCam()) {
    enableRecordButtons();
    if (view->isRecordingCam()) disableRecordMenu();
    if (view->isAlarmCam()) disableAlarmMenu();
  } else {
    enableConnectButtons();
  }
}

void CamsViewController::keyPressed(uint16_t keyCode, QTPlayerViewSubclass* view) {
  if (keyCode == kKeyCodeEscape && isFullScreen_) exitFullScreen(view);
}

// What the tiles receive RTSP cameras with: LIVE555's client and RTP sources, which hand each
// picture on with its last packet (bench/README.md, "Glass-to-glass latency"). The benchmark
// compares the others through GRIDWATCH_LIVE_ROUTE: "ffmpeg" (libavformat alone) or
// "gstreamer" (rtspsrc and its depayloaders).
static std::shared_ptr<StreamOpener> liveOpener() {
  static const std::shared_ptr<StreamOpener> opener = [] {
    const char* route = std::getenv("GRIDWATCH_LIVE_ROUTE");
    if (route && std::strcmp(route, "ffmpeg") == 0) return StreamOpener::ffmpeg();
    if (route && std::strcmp(route, "gstreamer") == 0) return StreamOpener::lowLatency();
    return rtsp::liveOpener();
  }();
  return opener;
}

// The live view's movie options for slot n: the slot's credentials, handed to the camera only
// when it asks for them.
static MovieOptions liveOptions(const StreamAddress& address) {
  MovieOptions options;
  options.opener = liveOpener();
  if (address.hasCredentials()) {
    options.access.userName = address.userName.toStdString();
    options.access.password = address.password.toStdString();
  }
  return options;
}

bool CamsViewController::ConnectCamByIndex(int n) {
  CameraDescriptor* d = descriptor(n);
  // A slot with neither a host nor a stream address of its own has no camera.
  if (Common::getURLForCamIndex(n).isEmpty() && Common::getStreamURLForCamIndex(n).trimmed().isEmpty()) {
    if (d && d->camera()) {
      d->camera()->setIsUndefined(true);
      d->camera()->update();
    }
    return false;
  }
  if (!d || !d->camera()) return false;  // the tiles do not exist before the window loads
  // The connection needs the password: until the keyring has answered for the slot (at start-up,
  // a few milliseconds), the slot connects when the answer comes.
  if (!Common::getUserNameForCamIndex(n).isEmpty() && !Common::isPasswordKnown(n)) {
    const bool waiting = pendingConnect_[size_t(n - 1)];
    pendingConnect_[size_t(n - 1)] = true;
    if (!waiting)
      Common::whenPasswordKnown(n, this, [this, n] {
        if (!pendingConnect_[size_t(n - 1)]) return;  // disconnected meanwhile
        pendingConnect_[size_t(n - 1)] = false;
        ConnectCamByIndex(n);
      });
    return true;
  }
  pendingConnect_[size_t(n - 1)] = false;
  // The stored stream address, or the camera's own path on the slot's host and port.
  const StreamAddress address = streamAddressForCamIndex(n);
  const QUrl url(address.url);
  if (!Movie::canInitWithURL(url)) return false;
  std::shared_ptr<Movie> movie = Movie::movieWithURL(url, liveOptions(address));
  connectedAddress_[size_t(n - 1)] = address;
  d->setMovie(movie);
  d->camera()->setMovie(movie);
  movie->play();
  d->camera()->setIsUndefined(false);
  d->camera()->setIsConnectedCam(true);
  d->camera()->update();
  enableRecordButtons();
  refreshControlPanel();
  return true;
}

void CamsViewController::Connect() { ConnectCamByIndex(selectedCamIndex_); }

bool CamsViewController::onPlay() { return ConnectCamByIndex(selectedCamIndex_); }

void CamsViewController::ConnectAll() {
  for (int n = 1; n <= 9; ++n) ConnectCamByIndex(n);
  if (ui_) {
    ui_->connectAllMenu->setEnabled(false);
    ui_->recordAllMenu->setEnabled(true);
    ui_->disConnectAllMenu->setEnabled(true);
  }
  selectCameraByIndex(selectedCamIndex_);
  refreshControlPanel();
}

void CamsViewController::disConnectCamByIndex(int n) {
  CameraDescriptor* d = descriptor(n);
  if (n >= 1 && n <= 9) pendingConnect_[size_t(n - 1)] = false;
  if (!d || !d->camera() || !d->movie()) return;
  d->movie()->pause();
  d->camera()->setMovie(nullptr);
  d->camera()->setIsConnectedCam(false);
  d->camera()->update();
  enableConnectButtons();
  refreshControlPanel();
}

void CamsViewController::cameraRecordWritten(int n) {
  if (n < 1 || n > 9) return;
  CameraDescriptor* d = descriptor(n);
  if (!d || !d->camera() || !d->camera()->isConnectedCam() || !d->movie()) return;
  // Until the keyring has answered, the stored password is not known yet: that answer connects.
  if (!Common::getUserNameForCamIndex(n).isEmpty() && !Common::isPasswordKnown(n)) return;
  const StreamAddress now = streamAddressForCamIndex(n);
  const StreamAddress& was = connectedAddress_[size_t(n - 1)];
  if (now.url == was.url && now.userName == was.userName && now.password == was.password) return;
  if (Common::getURLForCamIndex(n).isEmpty() && Common::getStreamURLForCamIndex(n).trimmed().isEmpty()) {
    disConnectCamByIndex(n);
    return;
  }
  ConnectCamByIndex(n);  // the new movie takes the old one's place
}

void CamsViewController::disConnect() { disConnectCamByIndex(selectedCamIndex_); }

void CamsViewController::disConnectAll() {
  for (int n = 1; n <= 9; ++n) disConnectCamByIndex(n);
  if (ui_) {
    ui_->connectAllMenu->setEnabled(true);
    ui_->recordAllMenu->setEnabled(false);
    ui_->disConnectAllMenu->setEnabled(false);
  }
  refreshControlPanel();
}

}  // namespace gw

namespace gw {

// The panel shows its slot's connection state; keep it true when the wall connects or
// disconnects slots by itself (menus, start-up).
void CamsViewController::refreshControlPanel() {
  if (controlPanel_ && controlPanel_->isVisible()) controlPanel_->setupControls();
}

}  // namespace gw
