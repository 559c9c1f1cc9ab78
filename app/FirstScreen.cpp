/*
 * Builds the welcome window on first use and turns its camera list button into a signal for the
 * controller. setSharedMenus has to run before the first show or title call, because the menu bar
 * is filled once, during the build.
 */
#include "app/FirstScreen.h"

#include "settings/Common.h"
#include "ui_MainScreen.h"

#include <QMenuBar>

namespace gw {

FirstScreen::FirstScreen() = default;
FirstScreen::~FirstScreen() = default;

void FirstScreen::loadWindow() {
  if (theWindow_) return;
  theWindow_ = std::make_unique<QWidget>();
  ui_ = std::make_unique<Ui::MainScreen>();
  ui_->setupUi(theWindow_.get());
  auto* menuBar = new QMenuBar(theWindow_.get());
  // addMenu does not take ownership, so whoever passed the menus must keep them alive as long as
  // this window. The controller does so by declaring its menus before firstScreen_, which is
  // therefore destroyed first.
  if (sharedLeadingMenu_) menuBar->addMenu(sharedLeadingMenu_);
  if (sharedTrailingMenu_) menuBar->addMenu(sharedTrailingMenu_);
  theWindow_->layout()->setMenuBar(menuBar);
  connect(ui_->btnCameraList, &QPushButton::clicked, this, &FirstScreen::showCameraListScreen);
}

void FirstScreen::setSharedMenus(QMenu* leading, QMenu* trailing) {
  sharedLeadingMenu_ = leading;
  sharedTrailingMenu_ = trailing;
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

// The list is shown before this window closes, so the list window takes the focus.
void FirstScreen::showCameraListScreen() {
  emit cameraListRequested();
  closeFirstScreen();
}

}  // namespace gw
