#pragma once
// The camera list: the hub between the application and the camera wall (it creates the wall
// and forwards the main menu's wall commands to it) and the window that lists the known
// cameras, which it loads from the settings store once and writes back whenever the wall is
// shown.
#include "search/SearchCameraObject.h"

#include <QList>
#include <QObject>

#include <memory>

class QMenu;
class QWidget;
class QListWidget;

namespace gw {

class CamsViewController;
struct Notification;

class CameraList : public QObject {
  Q_OBJECT
 public:
  CameraList();
  ~CameraList() override;

  CamsViewController* camsViewController() const { return camsViewController_.get(); }
  bool isVisible() const { return isVisible_; }
  bool isWindowLoaded() const { return window_ != nullptr; }
  QWidget* cameraListWindow() const { return window_.get(); }
  void setSharedMenus(QMenu* leading, QMenu* trailing);

  // Hub operations.
  void doShowWindowSuccessiveWnd();
  void doShowWindowCamList();
  void handleListScreenOnCamaraViewControler();
  void handleListScreenView();
  void ConnectAll();
  void DisConnectAll();
  void onFullScreen();
  void showAboutView();
  void menuItemOneByOnePressed();
  void menuItem2By2Pressed();
  void menuItem3By3Pressed();
  int GetTotalCameraOnList() const;
  void CloseSheet();

  // The list.
  void handleNotificationForAddInfoInReg(const Notification& note);
  void AddInfoInReg(const SearchCameraObject& camera);
  int numberOfRowsInTableView() const { return int(nsMutaryOfSerchedAndAddedCamera_.size()); }
  const QList<SearchCameraObject>& cameras() const { return nsMutaryOfSerchedAndAddedCamera_; }

 private:
  void loadWindow();
  void LoadCamInfoFromDisk();
  void commitListToStore();
  void reloadTable();

  std::unique_ptr<CamsViewController> camsViewController_;
  std::unique_ptr<QWidget> window_;
  QListWidget* table_ = nullptr;
  QMenu* sharedLeadingMenu_ = nullptr;
  QMenu* sharedTrailingMenu_ = nullptr;
  QList<SearchCameraObject> nsMutaryOfSerchedAndAddedCamera_;
  bool isVisible_ = false;
};

}  // namespace gw
