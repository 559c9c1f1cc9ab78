#pragma once
// The camera list: the hub between the application and the camera wall (it creates the wall
// and forwards the main menu's wall commands to it) and the window that lists the known
// cameras, which it loads from the camera store once and writes back whenever the wall is
// shown. Adding a camera gives it the smallest position from 1 that no listed camera holds and
// whose slot is empty, and stores it at once; removing one (after the user said yes) clears its
// slot at once. Each row's status says what the camera's tile says. A listed camera that
// another window (the camera manager's table, the per-camera panel) saves, moves or deletes
// follows that change, so that showing the wall does not write the older copy back over it.
//
// Main thread only.
#include "cameralist/MyData.h"
#include "settings/DataObject.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>

#include <memory>

class QButtonGroup;
class QDialog;
class QMenu;
class QWidget;
class QListWidget;

namespace Ui {
class CameraList;
}

namespace gw {

class AttachedMessageWindow;
class CameraListDrag;
class CameraManager;
class CamsViewController;
class MyParentImageText;
class SettingsPanel;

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
  void menuItemOneByOnePressed();
  void menuItem2By2Pressed();
  void menuItem3By3Pressed();
  int GetTotalCameraOnList() const;
  void CloseSheet();
  void windowWillClose();

  // The list.
  // A camera the camera manager's search asks to add: a new row on the next free position.
  void handleNotificationForAddInfoInReg(const DataObject& camera);
  // Adds a row that keeps the record's own position.
  void AddInfoInReg(const DataObject& camera);
  int numberOfRowsInTableView() const { return int(nsMutaryOfMyData_.size()); }
  QString objectValueForTableColumn(int row) const;
  void setObjectValue(const QString& value, int row);
  void tableViewSelectionDidChange();
  const QList<DataObject>& cameras() const { return nsMutaryOfSerchedAndAddedCamera_; }
  const QList<MyData>& rows() const { return nsMutaryOfMyData_; }
  // Where a picture name is looked for: the documents folder, then the resource folder's PNG.
  static QString picturePath(const QString& imageName);
  // The position a newly added camera gets.
  int nextFreePosition() const;

  // Actions of the window's controls.
  void segmentAction(int segment);
  void ManageCamera();
  // Asks first, naming the camera; the slot is cleared once the user chose Delete.
  void removeCellAtSelectedRow();
  void OpenLinkInBrowser();
  void HelpButton1();
  void HelpButton2();
  void closeAttacheWindow();
  void CameraViewLayOut();
  void CameraViewLayOutOk();
  void cancelButtonClicked();
  void RecordSettings();
  // Shows the per-camera settings panel, made on first use and kept, with the stored values.
  void CameraSettings();
  SettingsPanel* settingsPanel() const { return settingsPanel_.get(); }
  void RecordSettingsOk();
  void MsgWndAtPointAndMsg(QPoint point, int sideDirection);

  // For the windows' owners and tests (each loads the window on first use).
  const Ui::CameraList& ui();
  QListWidget* nsTableViewObj();
  // How rows are dragged onto the wall's tiles (made with the window).
  CameraListDrag* listDrag() {
    loadWindow();
    return drag_;
  }
  QDialog* camViewLayoutWindow();
  QButtonGroup* radioBtn();
  QDialog* recConfigPanel();
  CameraManager* cameraManage() const { return cameraManage_.get(); }
  AttachedMessageWindow* attachedWindowMessage() const { return attachedWindowMessage_; }
  MyParentImageText* myParentImageTextObj() const { return myParentImageTextObj_; }

 private:
  void loadWindow();
  void wireActions();
  void showDetailsAsReadOnly();
  void LoadCamInfoFromDisk();
  void commitListToStore();
  void passwordAnswered(const QString& key);
  void reloadTable();
  void appendRow(const DataObject& camera);
  MyData rowFor(const DataObject& camera) const;
  // The second line of slot's rows says what its tile says now.
  void showStatus(int slot);
  // Another window has written the store: the listed camera of `listedAt` takes the record now
  // stored in `storedAt`, or leaves the list when there is none (deleted in the camera manager,
  // it must not come back at the next commit); a camera new in a slot the list restores at
  // start is listed.
  void takeStoredCamera(int listedAt, int storedAt);
  void removeCamera(const DataObject& camera);
  int selectedRow() const;
  void buildLayoutDialog();
  void buildRecConfigPanel();
  QPoint helpAnchor(QWidget* button, int extraX) const;

  std::unique_ptr<CamsViewController> camsViewController_;
  CameraListDrag* drag_ = nullptr;  // the list's, made with the window
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<Ui::CameraList> ui_;
  std::unique_ptr<CameraManager> cameraManage_;
  QDialog* camViewLayoutWindow_ = nullptr;  // children of the list window
  QButtonGroup* radioBtn_ = nullptr;
  QDialog* recConfigPanel_ = nullptr;
  std::unique_ptr<SettingsPanel> settingsPanel_;
  MyParentImageText* myParentImageTextObj_ = nullptr;  // owned by the list table
  AttachedMessageWindow* attachedWindowMessage_ = nullptr;
  QMenu* sharedLeadingMenu_ = nullptr;
  QMenu* sharedTrailingMenu_ = nullptr;
  QList<MyData> nsMutaryOfMyData_;
  QList<DataObject> nsMutaryOfSerchedAndAddedCamera_;
  bool isVisible_ = false;
  bool committing_ = false;  // the store's write events are the list's own
  QHash<int, QString> passwordsBeforeAnswer_;  // slot -> the row's password read before the keyring answered
};

}  // namespace gw
