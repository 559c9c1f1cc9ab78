#pragma once
// The camera wall: nine tiles in a display box laid out as one, four or nine, the selected
// slot, connection of slots to their live streams, full screen, sound, the two control groups
// and the enabled state of every button and menu item.
//
// Everything here runs on the main thread. The recording, alarm and snapshot operations of this
// class live in files of their own (CamsViewController_<Concern>.cpp).
#include "wall/CameraDescriptor.h"
#include "wall/CamViewWindow.h"
#include "wall/IControlPanelDelegate.h"
#include "wall/IQTPlayerViewDelegate.h"
#include "wall/WallLayout.h"
#include "platform/Scheduler.h"
#include "settings/StreamAddress.h"
#include "recording/MotionDetectionClient.h"
#include "recording/RecordingFileObserver.h"

#include <QObject>
#include <QPointer>
#include <QMessageBox>
#include <QRectF>

#include <array>
#include <map>
#include <set>
#include <initializer_list>
#include <utility>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QNetworkAccessManager;
class QProcess;
class QPushButton;
class QSlider;

namespace Ui {
class CamViewScreen;
}

namespace gw {

class ControlPanelController;
class RecordConfig;  // snapshots and recording settings
class SnapShotViewController;

class CamsViewController : public QObject,
                           public IQTPlayerViewDelegate,
                           public IWallWindowDelegate,
                           public IMotionAlarmTarget,
                           public IControlPanelDelegate {
  Q_OBJECT
 public:
  CamsViewController();
  ~CamsViewController() override;

 signals:
  // What the wall tells the one who owns it; delivered (directly) before the wall goes on.
  // The window has been shown and brought to the front: every doShowCameraViewControllerWindow.
  void windowShown();
  // The control panel's settings button: the camera list should be shown.
  void cameraListRequested();
  // The window is closing; the wall then disconnects every slot and ends the program.
  void windowClosing();

 public:
  // Menus shared with the other windows (the application's menu, help); added to the wall's
  // menu bar when the window loads.
  void setSharedMenus(QMenu* leading, QMenu* trailing);

  // Loading and showing.
  bool isWindowLoaded() const { return window_ != nullptr; }
  CamViewWindow* camsViewControlerPanel() const { return window_.get(); }
  QFrame* displayBox() const;
  void doShowCameraViewControllerWindow();
  void SetScreenTitle();

  // Layout.
  // The one place that sets the layout: the camera list's command, and what the wall's buttons
  // and the control panel reach through the three show operations.
  void SetCameraWindowMode(WallLayout layout);
  void showOnePlayer();
  void showFourPlayers();
  void showNinePlayers();
  void enableAllViewButtons();
  void showOneCam() override { showOnePlayer(); }
  void showFourCams() override { showFourPlayers(); }
  void showNineCams() override { showNinePlayers(); }
  WallLayout getDisplayMode() const override { return currentDisplayMode_; }
  void setupDisplay();
  // The last layout frames given to slot n's placeholder (box coordinates, lower-left origin).
  QRectF placeholderFrame(int slot) const;

  // Selection and input.
  void selectCameraByIndex(int n);
  void mousePressed(int clickCount, QTPlayerViewSubclass* sender) override;
  void keyPressed(uint16_t keyCode, QTPlayerViewSubclass* sender) override;
  int selectedCamIndex() const { return selectedCamIndex_; }

  // Connection.
  bool ConnectCamByIndex(int n);
  void Connect();
  bool onPlay() override;
  void ConnectAll();
  void onConnectAll() override { ConnectAll(); }
  void disConnectCamByIndex(int n);
  // A connected slot whose stored camera changed (a password mended in the camera list,
  // another address) connects again with what is stored now; a save that changes nothing
  // leaves it alone, and a slot whose camera went is disconnected.
  void cameraRecordWritten(int n);
  void disConnect();
  void onStop() override { disConnect(); }
  void disConnectAll();
  void onDisconnectAll() override { disConnectAll(); }

  // Full screen.
  void toggleFullScreen();  // the button: the selected slot's tile
  void toggleFullScreen(QTPlayerViewSubclass* view);
  void exitFullScreen(QTPlayerViewSubclass* view);
  void onFullScreen() override;
  bool isFullScreen() const { return isFullScreen_; }

  // Sound.
  void mute();
  void setVolume();
  void onSetVolume(float v) override;
  void setVolumeToControl();
  bool isMute() const { return isMute_; }

  // Control visibility.
  void visibleToolbox();
  void hideToolBox(bool hide);
  void visibleControlPanel();
  void hideControlPanel(bool hide);
  bool isToolBoxVisible() const { return isToolBoxVisible_; }
  bool isControlPanelVisible() const { return isControlPanelVisible_; }

  // Control states: the one place where the wall's buttons and menu items change state.
  void disableAllButtons();
  void enableConnectButtons();
  void enableRecordButtons();
  void enableRecordMenu();
  void disableRecordMenu();
  void enableAlarmMenu();
  void disableAlarmMenu();

  // Recording (CamsViewController_Recording.cpp).
  void startRecordForCamIndex(int n);
  void startRecord(QObject* sender = nullptr);
  void startRecordAll();
  void stopRecordCamByIndex(int n);
  void stopRecord();
  void stopRecordAll();
  void startAlarmRecording(int n) override;
  void alarmStreamLost(int n) override;  // tells the user, without stopping anything
  void openPathInFinder();
  void finishRecordings();  // ends every recorder gracefully (the program is ending)
  void onOpen() override { openPathInFinder(); }
  void onRecord() override { startRecordForCamIndex(selectedCamIndex_); }
  void onStopRecord() override { stopRecord(); }
  // The size watch of slot n's current recording, or null.
  RecordingFileObserver* recordingObserver(int n);
  // The message about the latest kind of recording failure, while shown, and how many were.
  class QMessageBox* recordingAlert() const { return recordingAlert_; }
  int recordingAlertsShown() const { return recordingAlertsShown_; }
  // Alarm stops and restart pauses go through this (the main loop unless a test gives another).
  void setScheduler(Scheduler* scheduler) { scheduler_ = scheduler; }

  // Motion alarms (CamsViewController_Alarm.cpp).
  void enableAlarmCamByIndex(int n);
  void disableAlarmCamByIndex(int n);
  void enableAlarm() { enableAlarmCamByIndex(selectedCamIndex_); }
  void disableAlarm() { disableAlarmCamByIndex(selectedCamIndex_); }
  void enableAlarmAll();
  void disableAlarmAll();
  void onAlarm() override { enableAlarm(); }
  void onStopAlarm() override { disableAlarm(); }

  // The control panel's settings button: asks for the camera list (cameraListRequested).
  void onSettings() override;

  // ---- Snapshots and the recording settings window (CamsViewController_Snapshot.cpp,
  // CamsViewController_RecordConfig.cpp). Both windows are made on first use, once per process.
  void showSnapShotView();         // the snapshot button and menu item
  void onSnapshot() override;      // the control panel: the same without the button image
  void closeSnapShotWindow();      // the snapshot window's windowClosing
  void showRecordConfig();         // the settings button and the menu item
  void closeRecordConfigWindow();  // the settings window's windowClosing
  static SnapShotViewController* snapViewController();
  static RecordConfig* recordConfig();
 private:
  void wireSnapshotAndRecordConfigActions();
 public:
  // ---- end of snapshots and recording settings

  // Window delegate.
  void windowWillMove() override;
  void windowWillMiniaturize() override;
  void windowWillResize() override;
  void windowDidResize() override;
  void windowWillClose() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Slots 1 to 9; the descriptor of slot n is at index n - 1.
  CameraDescriptor* descriptor(int slot);
  const std::array<std::unique_ptr<CameraDescriptor>, 9>& cameras() const { return cameras_; }
  const Ui::CamViewScreen& ui() const { return *ui_; }
  ControlPanelController* controlPanel() const { return controlPanel_.get(); }

 private:
  void loadWindow();
  void awakeFromNib();
  void windowDidLoad();
  void wireActions();
  void setButtonImage(QPushButton* button, const char* image);
  CameraDescriptor* selectedDescriptor();
  void showControlPanelForSelection();
  void refreshControlPanel();
  void wireRecordingActions();
  void wireAlarmActions();
  void syncCheckMark(QAction* item);
  static QString resourceImage(const char* name);
  enum class Change { Enable, Disable };
  void applyStates(std::initializer_list<std::pair<QObject*, Change>> changes);

  std::unique_ptr<CamViewWindow> window_;
  std::unique_ptr<Ui::CamViewScreen> ui_;
  std::array<std::unique_ptr<CameraDescriptor>, 9> cameras_;
  std::array<QRectF, 9> placeholderFrames_;
  std::unique_ptr<ControlPanelController> controlPanel_;
  QMenu* sharedLeadingMenu_ = nullptr;
  QMenu* sharedTrailingMenu_ = nullptr;
  QWidget* fullScreenWindow_ = nullptr;
  QWidget* fullScreenHome_ = nullptr;  // the placeholder the full-screen tile came from
  QRect fullScreenHomeGeometry_;

  // Makes slot n's recorder and ties what it reports to the tile and the record controls.
  void makeRecorder(int n, CameraDescriptor* d);
  void showRecordingState(int n);
  void tellRecordingFailure(int n);
  std::set<int> toldFailures_;               // kinds of recording failure the user was told of
  QPointer<QMessageBox> recordingAlert_;
  int recordingAlertsShown_ = 0;
  std::array<bool, 9> pendingConnect_{};  // slot n - 1 connects once the keyring has answered
  std::array<StreamAddress, 9> connectedAddress_{};  // what slot n - 1's live view opened
  Scheduler* scheduler_ = &Scheduler::mainLoop();
  QNetworkAccessManager* network_ = nullptr;  // the motion clients' HTTP connections

  WallLayout currentDisplayMode_ = WallLayout::One;
  int selectedCamIndex_ = 1;
  bool isToolBoxVisible_ = false;
  bool isControlPanelVisible_ = false;
  bool isMute_ = false;
  bool isFullScreen_ = false;
  bool tilesBuilt_ = false;
};

}  // namespace gw
