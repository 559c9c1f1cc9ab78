#include "app/FirstScreen.h"

#include "app/Notifications.h"
#include "platform/NotificationCenter.h"
#include "settings/Common.h"
#include "ui_MainScreen.h"

namespace gw {

FirstScreen::FirstScreen() = default;
FirstScreen::~FirstScreen() = default;

void FirstScreen::loadWindow() {
  if (theWindow_) return;
  theWindow_ = std::make_unique<QWidget>();
  ui_ = std::make_unique<Ui::MainScreen>();
  ui_->setupUi(theWindow_.get());
  connect(ui_->btnCameraList, &QPushButton::clicked, this, &FirstScreen::showCameraListScreen);
  NotificationCenter::defaultCenter().addObserver(kHandleFirstScreenWnd, this,
                                                  [this](const Notification&) { closeFirstScreen(); });
}

void FirstScreen::doShowWindowFirstScreen() {
  loadWindow();
  theWindow_->show();
  theWindow_->raise();
  theWindow_->activateWindow();
}

void FirstScreen::SetScreenTitle() {
  loadWindow();
  theWindow_->setWindowTitle(Common::getProductName().value_or(QString()));
}

void FirstScreen::closeFirstScreen() {
  if (theWindow_) theWindow_->close();
}

void FirstScreen::showCameraListScreen() {
  auto& center = NotificationCenter::defaultCenter();
  center.post(kShowListScreenWndId);
  center.post(kHandleFirstScreenWnd);
}

}  // namespace gw
