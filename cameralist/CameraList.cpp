#include "cameralist/CameraList.h"

#include "app/Notifications.h"
#include "platform/DiagnosticLog.h"
#include "platform/NotificationCenter.h"
#include "settings/Common.h"
#include "settings/PreferencesText.h"
#include "wall/CamsViewController.h"

#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QVBoxLayout>

namespace gw {

CameraList::CameraList() {
  camsViewController_ = std::make_unique<CamsViewController>();
  camsViewController_->setController_camList(this);
}

CameraList::~CameraList() = default;

void CameraList::setSharedMenus(QMenu* leading, QMenu* trailing) {
  sharedLeadingMenu_ = leading;
  sharedTrailingMenu_ = trailing;
  camsViewController_->setSharedMenus(leading, trailing);
}

void CameraList::loadWindow() {
  if (window_) return;
  window_ = std::make_unique<QWidget>();
  window_->setObjectName(QStringLiteral("CameraList"));
  window_->setWindowTitle(tr("Camera List"));
  window_->setAccessibleName(tr("Camera list"));
  window_->resize(420, 480);
  auto* layout = new QVBoxLayout(window_.get());
  auto* menuBar = new QMenuBar(window_.get());
  if (sharedLeadingMenu_) menuBar->addMenu(sharedLeadingMenu_);
  if (sharedTrailingMenu_) menuBar->addMenu(sharedTrailingMenu_);
  layout->setMenuBar(menuBar);
  table_ = new QListWidget(window_.get());
  table_->setObjectName(QStringLiteral("nsTableViewObj"));
  table_->setAccessibleName(tr("Listed cameras"));
  table_->setToolTip(tr("The cameras Gridwatch knows, by wall position"));
  layout->addWidget(table_);
  LoadCamInfoFromDisk();
}

void CameraList::LoadCamInfoFromDisk() {
  for (int slot = 0; slot <= 12; ++slot) {
    const QString name = Common::getNameCamForIndex(slot);
    if (name.isEmpty()) continue;
    SearchCameraObject c;
    c.sysname = name;
    c.ipaddr = Common::getURLForCamIndex(slot);
    c.httpport = leadingInt32(Common::getPortForCamIndex(slot));
    c.userName = Common::getUserNameForCamIndex(slot);
    c.passwd = Common::getPasswordForCamIndex(slot);
    c.model = Common::getModelNameForCamIndex(slot);
    c.location = Common::getLocNameForCamIndex(slot);
    c.macaddr = Common::getMacAddressForCamIndex(slot);
    c.imageName = Common::getImageNameForCamIndex(slot);
    c.camPosition = slot;
    nsMutaryOfSerchedAndAddedCamera_.append(c);
  }
  reloadTable();
}

void CameraList::reloadTable() {
  if (!table_) return;
  table_->clear();
  for (const auto& c : nsMutaryOfSerchedAndAddedCamera_)
    table_->addItem(QStringLiteral("%1\nStatus:Online").arg(c.sysname));
}

void CameraList::commitListToStore() {
  logf("TotalCam while in registry = %d", int(nsMutaryOfSerchedAndAddedCamera_.size()));
  for (const auto& c : nsMutaryOfSerchedAndAddedCamera_) {
    const int slot = c.camPosition;
    if (slot < 0 || slot > 36) continue;
    Common::setNameForCamIndex(slot, c.sysname);
    Common::setURLFoeCamIndex(slot, c.ipaddr);
    Common::setPortForCamIndex(slot, QString::asprintf("%d", c.httpport));
    Common::setUserNameForCamIndex(slot, c.userName);
    Common::setPasswordForCamIndex(slot, c.passwd);
    if (slot <= 12) {
      Common::setLocNameForCamIndex(slot, c.location);
      Common::setModelNameForCamIndex(slot, c.model);
      Common::setMacAddressForCamIndex(slot, c.macaddr);
      Common::setImageNameForCamIndex(slot, c.imageName);
    }
  }
}

void CameraList::doShowWindowSuccessiveWnd() {
  isVisible_ = true;
  camsViewController_->doShowCameraViewControllerWindow();
}

void CameraList::doShowWindowCamList() {
  if (isVisible_) {
    if (window_) window_->hide();
    isVisible_ = false;
  } else {
    isVisible_ = true;
    loadWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
  }
}

void CameraList::handleListScreenOnCamaraViewControler() {
  isVisible_ = false;
  doShowWindowCamList();
}

void CameraList::handleListScreenView() {
  isVisible_ = false;
  loadWindow();
  window_->hide();
  commitListToStore();
}

void CameraList::ConnectAll() {
  camsViewController_->ConnectAll();
  camsViewController_->doShowCameraViewControllerWindow();
}

void CameraList::DisConnectAll() {
  camsViewController_->disConnectAll();
  camsViewController_->doShowCameraViewControllerWindow();
}

void CameraList::onFullScreen() { camsViewController_->onFullScreen(); }

void CameraList::showAboutView() { camsViewController_->showAboutView(); }

void CameraList::menuItemOneByOnePressed() {
  camsViewController_->SetCameraWindowMode(1);
  NotificationCenter::defaultCenter().post(kHandleOneByOneCameraId);
  camsViewController_->doShowCameraViewControllerWindow();
}

void CameraList::menuItem2By2Pressed() {
  NotificationCenter::defaultCenter().post(kHandleTwoByTwoCameraId);
  camsViewController_->SetCameraWindowMode(4);
  camsViewController_->doShowCameraViewControllerWindow();
}

void CameraList::menuItem3By3Pressed() {
  NotificationCenter::defaultCenter().post(kHandleThreeByThreeCameraId);
  camsViewController_->SetCameraWindowMode(9);
  camsViewController_->doShowCameraViewControllerWindow();
}

int CameraList::GetTotalCameraOnList() const { return numberOfRowsInTableView(); }

void CameraList::CloseSheet() {
  // The camera manager sheet comes with the camera management window.
}

void CameraList::handleNotificationForAddInfoInReg(const Notification& note) {
  if (note.userInfo.canConvert<SearchCameraObject>()) AddInfoInReg(note.userInfo.value<SearchCameraObject>());
}

void CameraList::AddInfoInReg(const SearchCameraObject& camera) {
  nsMutaryOfSerchedAndAddedCamera_.append(camera);
  reloadTable();
}

}  // namespace gw
