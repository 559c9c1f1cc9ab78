/*
 * Carries menu commands to the windows, and decides which window opens at start and how the
 * program ends. The constructor builds the two menus first, because the camera list and the
 * welcome window are handed pointers to them when they are made. Windows are created on first use
 * and then kept. The setup flag links one run to the next: SetAppFlag() writes it from the number
 * of listed cameras, and chooseFirstWindow() reads it at the following start. Storage failures
 * arrive as notifications and are shown as message boxes.
 */
#include "app/GridwatchApplicationController.h"

#include "app/AboutViewController.h"
#include "app/FirstScreen.h"
#include "app/HelpViewController.h"
#include "cameralist/CameraList.h"
#include "platform/DiagnosticLog.h"
#include "platform/NotificationCenter.h"
#include "recording/MLogger.h"
#include "settings/Common.h"
#include "wall/CamsViewController.h"

#include <QApplication>
#include <QWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace gw {

GridwatchApplicationController::GridwatchApplicationController() {
  buildMenus();
  // The handlers capture this and are registered under it, which lets the destructor remove all
  // three with one call.
  NotificationCenter::defaultCenter().addObserver(CredentialStoreUnavailableNotification, this,
                                                  [this](const Notification&) { tellPasswordsAreNotKept(); });
  NotificationCenter::defaultCenter().addObserver(
      PreferencesNotSavedNotification, this,
      [this](const Notification& note) { tellSettingsAreNotSaved(note.userInfo.toString()); });
  NotificationCenter::defaultCenter().addObserver(
      MotionLogNotWrittenNotification, this,
      [this](const Notification& note) { tellMotionLogIsNotWritten(note.userInfo.toString()); });
}

GridwatchApplicationController::~GridwatchApplicationController() {
  // Without this, a notification posted later would call a handler on a destroyed controller.
  NotificationCenter::defaultCenter().removeObserver(this);
}

namespace {

// The desktop's own full-screen key; a desktop without one (a bare X server) gets F11, the
// usual one.
QKeySequence fullScreenKeys() {
  const QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::FullScreen);
  return keys.isEmpty() ? QKeySequence(Qt::Key_F11) : keys.first();
}

}  // namespace

void GridwatchApplicationController::buildMenus() {
  applicationMenu_ = std::make_unique<QMenu>(tr("&Gridwatch"));
  QMenu* m = applicationMenu_.get();
  // Gives an action its tip, optional shortcut and slot, and returns it so that the few actions
  // changed later can be kept in members. An empty key sequence leaves the action without a
  // shortcut.
  auto add = [this, m](const QString& text, const QString& tip, void (GridwatchApplicationController::*slot)(),
                       const QKeySequence& keys = {}) {
    QAction* a = m->addAction(text);
    a->setToolTip(tip);
    a->setStatusTip(tip);
    if (!keys.isEmpty()) a->setShortcut(keys);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  // The wall's own menus hold the wall's keys (Ctrl+1, Ctrl+F, Ctrl+Shift+K, ...) and this menu
  // sits beside them in the wall's menu bar: the same key on both would be ambiguous and neither
  // would fire, so its commands that the wall also has take Ctrl+Alt with the same letter.
  abtMenuItem_ = add(tr("About"), tr("Show the About window"), &GridwatchApplicationController::showAboutView,
                     QKeySequence(Qt::CTRL | Qt::Key_F1));
  m->addSeparator();
  add(tr("Camera &List"), tr("Show or hide the camera list"), &GridwatchApplicationController::ShowListScreenWnd,
      QKeySequence(Qt::CTRL | Qt::Key_L));
  add(tr("Open Camera &Wall"), tr("Connect all cameras and show the camera wall"),
      &GridwatchApplicationController::OpenViewController, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
  add(tr("Connect All Cameras"), tr("Connect all sixteen wall cameras and show the camera wall"),
      &GridwatchApplicationController::ConnectAll, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
  add(tr("Disconnect All Cameras"), tr("Disconnect all sixteen wall cameras and show the camera wall"),
      &GridwatchApplicationController::DisConnectAll, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
  m->addSeparator();
  // Kept because ShowListScreenWnd() enables this action again.
  OneByOne_ = add(tr("One by One"), tr("Show one camera on the wall"),
                  &GridwatchApplicationController::menuItemOneByOnePressed, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_1));
  add(tr("Two by Two"), tr("Show four cameras on the wall"), &GridwatchApplicationController::menuItem2By2Pressed,
      QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_4));
  add(tr("Three by Three"), tr("Show nine cameras on the wall"),
      &GridwatchApplicationController::menuItem3By3Pressed, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_9));
  add(tr("Full Screen"), tr("Show the selected camera full screen (Escape returns)"),
      &GridwatchApplicationController::onFullScreen, fullScreenKeys());
  m->addSeparator();
  quitMenuItem_ = add(tr("Quit"), tr("Quit the program (asks first)"), &GridwatchApplicationController::QuitApp,
                      QKeySequence::Quit);

  // A menu of its own, because the windows take a leading and a trailing menu separately and place
  // them in their own menu bars.
  helpMenu_ = std::make_unique<QMenu>(tr("&Help"));
  helpMenuItem_ = helpMenu_->addAction(tr("Help"));
  helpMenuItem_->setToolTip(tr("Show the help window"));
  helpMenuItem_->setShortcut(QKeySequence::HelpContents);
  connect(helpMenuItem_, &QAction::triggered, this, &GridwatchApplicationController::showHelpView);
}

// The way to the camera list for commands that need one: it is made on the first call and the same
// object is returned afterwards. The connection is made inside the same branch, so SetAppFlag() is
// connected once however many commands come through here. Code that must not create a list, such
// as bringToFront() and SetAppFlag(), tests cameraList_ directly instead.
CameraList& GridwatchApplicationController::ensureCameraList() {
  if (!cameraList_) {
    cameraList_ = std::make_unique<CameraList>();
    cameraList_->setSharedMenus(applicationMenu_.get(), helpMenu_.get());
    // Closing the wall ends the program: the setup flag is recorded first.
    connect(cameraList_->camsViewController(), &CamsViewController::windowClosing, this,
            &GridwatchApplicationController::SetAppFlag);
  }
  return *cameraList_;
}

void GridwatchApplicationController::awakeFromNib() {
  chooseFirstWindow();
  setMenuTitles();
}

// Only the value "NOTSET" leads to the welcome window; any other flag opens the successive window
// and connects the cameras straight away. The camera list is created on both paths, so
// cameraList() is not null afterwards.
void GridwatchApplicationController::chooseFirstWindow() {
  const QString flag = Common::getApplicationSetupFlag();
  if (QString::localeAwareCompare(flag, QStringLiteral("NOTSET")) == 0) {
    if (!firstScreen_) {
      firstScreen_ = std::make_unique<FirstScreen>();
      firstScreen_->setSharedMenus(applicationMenu_.get(), helpMenu_.get());
      // The welcome window's button thus takes the same route as the Camera List menu command.
      connect(firstScreen_.get(), &FirstScreen::cameraListRequested, this,
              &GridwatchApplicationController::ShowListScreenWnd);
    }
    ensureCameraList();
    firstScreen_->doShowWindowFirstScreen();
    firstScreen_->SetScreenTitle();
  } else {
    ensureCameraList().doShowWindowSuccessiveWnd();
    // cameraList_ can be used directly here, as the line before has made sure that it is set.
    cameraList_->ConnectAll();
  }
}

// Changes only the labels, so the shortcuts and connections made in buildMenus() stay. With no
// company name the placeholder is filled with nothing, and "Quit %1" becomes "Quit " with its
// trailing space.
void GridwatchApplicationController::setMenuTitles() {
  const QString company = Common::getCompanyName().value_or(QString());
  abtMenuItem_->setText(tr("About  %1").arg(company));
  quitMenuItem_->setText(tr("Quit %1").arg(company));
  helpMenuItem_->setText(tr("Help  %1").arg(company));
}

void GridwatchApplicationController::closeWelcomeWindow() {
  // Does nothing when this run never made the welcome window or has not loaded it. The FirstScreen
  // object itself is kept.
  if (firstScreen_ && firstScreen_->isWindowLoaded()) firstScreen_->closeFirstScreen();
}

void GridwatchApplicationController::showHelpView() {
  if (!helpViewController_) helpViewController_ = std::make_unique<HelpViewController>();
  helpViewController_->doShowWindow();
}

void GridwatchApplicationController::showAboutView() {
  if (!aboutViewController_) aboutViewController_ = std::make_unique<AboutViewController>();
  aboutViewController_->doShowWindow();
}

// Unlike the connect and layout commands, this one leaves the welcome window as it is.
void GridwatchApplicationController::onFullScreen() { ensureCameraList().onFullScreen(); }

void GridwatchApplicationController::ShowListScreenWnd() {
  OneByOne_->setEnabled(true);
  ensureCameraList().doShowWindowCamList();
}

void GridwatchApplicationController::OpenViewController() {
  closeWelcomeWindow();
  ensureCameraList().ConnectAll();
  cameraList_->doShowWindowSuccessiveWnd();
}

// This command and the next four have one shape: close the welcome window, then pass the request
// to the camera list, which is created if need be.
void GridwatchApplicationController::ConnectAll() {
  closeWelcomeWindow();
  ensureCameraList().ConnectAll();
}

void GridwatchApplicationController::DisConnectAll() {
  closeWelcomeWindow();
  ensureCameraList().DisConnectAll();
}

void GridwatchApplicationController::menuItemOneByOnePressed() {
  closeWelcomeWindow();
  ensureCameraList().menuItemOneByOnePressed();
}

void GridwatchApplicationController::menuItem2By2Pressed() {
  closeWelcomeWindow();
  ensureCameraList().menuItem2By2Pressed();
}

void GridwatchApplicationController::menuItem3By3Pressed() {
  closeWelcomeWindow();
  ensureCameraList().menuItem3By3Pressed();
}

// Picks the first match in a fixed order: full-screen tile, wall, camera list, welcome window. It
// creates nothing, so a request that comes before any window exists, or while none is visible, has
// no effect. Qt counts a minimised window as visible, so such a window can still be picked.
void GridwatchApplicationController::bringToFront() {
  QWidget* front = nullptr;
  if (cameraList_) {
    CamsViewController* wall = cameraList_->camsViewController();
    if (wall->isFullScreen())
      front = wall->fullScreenWindow();
    else if (wall->camsViewControlerPanel() && wall->camsViewControlerPanel()->isVisible())
      front = wall->camsViewControlerPanel();
    else if (cameraList_->cameraListWindow() && cameraList_->cameraListWindow()->isVisible())
      front = cameraList_->cameraListWindow();
  }
  if (!front && firstScreen_ && firstScreen_->theWindow() && firstScreen_->theWindow()->isVisible())
    front = firstScreen_->theWindow();
  if (!front) return;
  // raise() only changes the stacking order, so a minimised window has to be restored first.
  if (front->isMinimized()) front->showNormal();
  front->raise();
  front->activateWindow();
}

void GridwatchApplicationController::SetAppFlag() {
  // A run that never made a camera list counts as zero cameras. Zero gives "NOTSET" and the
  // welcome window at the next start; three cameras give "SET".
  const int total = cameraList_ ? cameraList_->GetTotalCameraOnList() : 0;
  logf("cameraList GetTotalCameraOnList = %d", total);
  Common::setApplicationSetupFlag(total <= 0 ? QStringLiteral("NOTSET") : QStringLiteral("SET"));
}

// Said once per run (the credential store posts this only once): without a keyring, passwords
// typed now are forgotten when the program ends, and the user should know before relying on them.
void GridwatchApplicationController::tellPasswordsAreNotKept() {
  auto* box = new QMessageBox(QMessageBox::Information, Common::getProductName().value_or(QString()),
                              tr("Camera passwords cannot be saved"));
  box->setInformativeText(tr("No keyring (Secret Service) answers on this desktop. Passwords are kept "
                             "until %1 quits and must be entered again at the next start.")
                              .arg(Common::getProductName().value_or(QString())));
  // The box has no parent and no pointer to it is kept, so it must delete itself when closed.
  // open() returns at once, which lets the code that posted the notification carry on.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->open();
}

void GridwatchApplicationController::tellSettingsAreNotSaved(const QString& path) {
  const QString product = Common::getProductName().value_or(QString());
  auto* box = new QMessageBox(QMessageBox::Warning, product, tr("Settings cannot be saved"));
  // Both values go in through one arg() call, which fills the places in a single pass. With
  // chained calls, a path that itself contained "%2" would have the product name put into it.
  box->setInformativeText(tr("The settings file %1 cannot be written: its folder is read-only or the disk is full. "
                             "Changes are kept until %2 quits and are lost then; make room or make the folder "
                             "writable to keep them.")
                              .arg(path, product));
  box->setAccessibleName(tr("Settings cannot be saved"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->open();
}

void GridwatchApplicationController::tellMotionLogIsNotWritten(const QString& pathAndReason) {
  auto* box = new QMessageBox(QMessageBox::Warning, Common::getProductName().value_or(QString()),
                              tr("Motion events cannot be logged"));
  // The path and the reason arrive as one ready-made string, so they fill a single place in the
  // sentence.
  box->setInformativeText(tr("The motion log cannot be written (%1). Alarm recordings go on; make room or make "
                             "the folder writable to keep the log.")
                              .arg(pathAndReason));
  box->setAccessibleName(tr("Motion events cannot be logged"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->open();
}

void GridwatchApplicationController::QuitApp() {
  // quitAlert_ doubles as the sign that the question is already open: a second Quit raises the
  // existing box instead of stacking another.
  if (quitAlert_) {
    quitAlert_->raise();
    return;
  }
  const QString company = Common::getCompanyName().value_or(QString());
  const QString product = Common::getProductName().value_or(QString());
  quitAlert_ = new QMessageBox(QMessageBox::Warning, product,
                               tr("Are you sure you want to quit %1 %2").arg(company, product));
  quitAlert_->setInformativeText(tr("All local recordings and motions alarms will be stopped."));
  quitAlert_->setAccessibleName(quitAlert_->text());
  // The pointer is kept so that the handler below can tell this button from any other way of
  // closing the box.
  QPushButton* quit = quitAlert_->addButton(tr("Quit"), QMessageBox::AcceptRole);
  quit->setToolTip(tr("Stop every recording and alarm and quit"));
  quitAlert_->addButton(tr("Cancel"), QMessageBox::RejectRole)->setToolTip(tr("Keep the program running"));
  quitAlert_->setDefaultButton(quit);
  quitAlert_->setAttribute(Qt::WA_DeleteOnClose);
  // The answer comes through this signal because open() does not wait. Quit is reported as 1000,
  // and Cancel or any other ending as 1001, which alertDidEnd() ignores.
  connect(quitAlert_, &QMessageBox::finished, this, [this, quit] {
    const bool quitChosen = quitAlert_->clickedButton() == quit;
    // Cleared before alertDidEnd(), so that quitWithoutAsking() does not try to close a box that
    // has already finished.
    quitAlert_ = nullptr;
    alertDidEnd(quitChosen ? kAlertFirstButtonReturn : kAlertFirstButtonReturn + 1);
  });
  quitAlert_->open();
}

void GridwatchApplicationController::alertDidEnd(int returnCode) {
  if (returnCode != kAlertFirstButtonReturn) return;
  quitWithoutAsking();
}

// Both the confirmed quit and the unasked one end here. In the unasked case the question may still
// be on screen and has to be taken down first.
void GridwatchApplicationController::quitWithoutAsking() {
  if (quitAlert_) {
    QMessageBox* alert = quitAlert_;
    quitAlert_ = nullptr;
    // close() makes the box emit finished, and the handler from QuitApp() would then read
    // quitAlert_, which is already null. Disconnecting first keeps that handler from running.
    alert->disconnect(this);
    alert->close();
  }
  // The flag is recorded first, while the camera list has not yet been told to close its sheet.
  // quit() comes last and only asks the event loop to end, so this method still returns to its
  // caller.
  SetAppFlag();
  if (cameraList_) cameraList_->CloseSheet();
  QApplication::quit();
}

}  // namespace gw
