// The wall as the last run left it (settings/WallSession.h): the window's place and size on its
// screen, the layout, the selected tile, the tile shown full screen and the armed motion alarms,
// kept as they change and taken up again when the window loads.
#include "wall/CamsViewController.h"

#include "platform/WindowFit.h"
#include "settings/Common.h"
#include "settings/WallSession.h"
#include "ui_CamViewScreen.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace gw {

namespace {
// A window being dragged or resized moves many times a second; it is written once it rests.
constexpr int kWindowSaveDelayMs = 500;
}  // namespace

// The window opens where it was, on the screen it was on (or the primary one when that screen
// is gone), and never larger than the screen's available area: a window remembered from a
// larger screen or another scale factor, or the layout's own default size, is fitted into it.
void CamsViewController::restoreWindowPlace() {
  const std::optional<WallSession::Window> saved = WallSession::window();
  QScreen* screen = screenNamed(saved ? saved->screen : QString());
  if (!screen) return;
  QRect wanted = saved ? saved->geometry : QRect(screen->availableGeometry().topLeft(), window_->size());
  placeOnScreen(window_.get(), wanted, screen);
  restoreMaximized_ = saved && saved->maximized;
  windowSaveTimer_ = new QTimer(window_.get());
  windowSaveTimer_->setSingleShot(true);
  windowSaveTimer_->setInterval(kWindowSaveDelayMs);
  connect(windowSaveTimer_, &QTimer::timeout, this, &CamsViewController::saveWindowPlace);
}

// Once shown, the window's real frame is known (a window manager's title bar): what does not
// fit with it is fitted again.
void CamsViewController::fitShownWindow() {
  if (!window_ || !window_->isVisible() || window_->isMaximized() || window_->isFullScreen()) return;
  QScreen* screen = window_->screen();
  if (!screen || screen->availableGeometry().contains(window_->frameGeometry())) return;
  placeOnScreen(window_.get(), window_->geometry(), screen);
}

void CamsViewController::windowPlaceChanged() {
  if (windowSaveTimer_ && window_ && window_->isVisible()) windowSaveTimer_->start();
}

void CamsViewController::saveWindowPlace() {
  if (!window_ || !windowShownOnce_) return;
  const bool maximized = window_->isMaximized();
  const QScreen* screen = window_->screen();
  WallSession::setWindow({.geometry = maximized ? window_->normalGeometry() : window_->geometry(),
                          .screen = screen ? screen->name() : QString(),
                          .maximized = maximized});
}

// The alarms armed when the program last ended are armed again, for the slots that still have
// a camera; the user is told once which, when the window shows.
void CamsViewController::rearmAlarms() {
  QStringList cameras;
  std::set<int> armed;
  for (int n : WallSession::armedAlarms()) {
    if (Common::getURLForCamIndex(n).isEmpty() && Common::getStreamURLForCamIndex(n).trimmed().isEmpty()) continue;
    if (!recording_.enableAlarm(n)) continue;
    armed.insert(n);
    const CameraDescriptor* d = descriptor(n);
    cameras << tr("%1 (%2)").arg(n).arg(d ? d->cameraName() : QString());
  }
  WallSession::setArmedAlarms(armed);
  if (!cameras.isEmpty())
    rearmedNotice_ = tr("As when %1 last ended, the motion alarms of these cameras are on: %2. The Record menu "
                        "switches them off.")
                         .arg(Common::getProductName().value_or(QString()), cameras.join(QStringLiteral(", ")));
}

void CamsViewController::tellRearmedAlarms() {
  if (rearmedNotice_.isEmpty()) return;
  auto* box = new QMessageBox(QMessageBox::Information, Common::getProductName().value_or(QString()),
                              tr("Motion alarms are on again"), QMessageBox::Ok, window_.get());
  box->setTextFormat(Qt::PlainText);  // camera names are the user's text, not markup
  box->setInformativeText(rearmedNotice_);
  box->setAccessibleName(tr("Motion alarms are on again"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  rearmedNotice_.clear();
  rearmedAlert_ = box;
  box->show();
}

void CamsViewController::rememberAlarm(int n, bool armed) {
  std::set<int> chosen = WallSession::armedAlarms();
  if (armed)
    chosen.insert(n);
  else
    chosen.erase(n);
  WallSession::setArmedAlarms(chosen);
}

// At the first show: maximised again when it was, and the tile that was full screen goes full
// screen again once the wall is up.
void CamsViewController::restoreShownState() {
  windowShownOnce_ = true;
  if (restoreMaximized_) window_->showMaximized();
  QTimer::singleShot(0, this, [this] { fitShownWindow(); });
  if (const std::optional<int> slot = WallSession::fullScreenSlot())
    QTimer::singleShot(0, this, [this, n = *slot] {
      if (CameraDescriptor* d = descriptor(n); d && d->camera() && !isFullScreen()) toggleFullScreen(d->camera());
    });
  tellRearmedAlarms();
}

}  // namespace gw
