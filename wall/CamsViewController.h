#pragma once
// The camera wall: a tile per wall slot in a display box laid out as one of the layouts
// (wall/WallLayout.h), and the selected slot, which the wall's buttons, menu items and the
// floating control panel act on. It builds the tiles when its window loads, lays them out,
// selects, plays the selected slot's sound, shows and hides its two control groups, and hands
// the rest to objects of its own:
//   - WallArrangement: the layout and which slot each tile position shows, remembered;
//   - CameraTour: the camera list going round the tiles;
//   - TileDragDrop: cameras dragged onto tiles;
//   - TileConnections: which tile plays which camera (connecting, disconnecting, following the
//     camera store);
//   - WallRecording: the slots' recorders and motion alarms and what they report;
//   - FullScreen: one tile full screen and back;
//   - ControlState: what the wall's buttons and menu items offer for the selected slot;
//   - SnapshotAndSettings: the snapshot and recording settings windows.
// Its public operations are the wall's interface to the camera list, the application and the
// control panel; those of the jobs above delegate.
//
// Everything here runs on the main thread.
#include "settings/WallSlots.h"
#include "wall/CameraDescriptor.h"
#include "wall/CameraTour.h"
#include "wall/CamViewWindow.h"
#include "wall/ControlState.h"
#include "wall/FullScreen.h"
#include "wall/IControlPanelDelegate.h"
#include "wall/IQTPlayerViewDelegate.h"
#include "wall/SnapshotAndSettings.h"
#include "wall/TileConnections.h"
#include "wall/TileDragDrop.h"
#include "wall/WallArrangement.h"
#include "wall/WallNotifications.h"
#include "wall/WallLayout.h"
#include "wall/WallRecording.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QRectF>

#include <array>
#include <memory>

class QAction;
class QFrame;

class QMenu;
class QTimer;

namespace Ui {
class CamViewScreen;
}

namespace gw {

class ControlPanelController;
class RecordConfig;
class RecordingFileObserver;
class RecordingsWindow;
class SnapShotViewController;
class TileZoomCommands;

class CamsViewController : public QObject,
                           public IQTPlayerViewDelegate,
                           public IWallWindowDelegate,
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
  // Slot n was selected (a click, the keyboard, a screen reader).
  void selectionChanged(int n);
  // What slot n's tile says (statusTextForCamIndex) may have changed.
  void tileStateChanged(int n);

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
  WallLayout getDisplayMode() const override { return arrangement_.layout(); }
  void setupDisplay();
  // The last layout frames given to slot n's placeholder (box coordinates, lower-left origin).
  QRectF placeholderFrame(int slot) const;
  // The View menu's item for a layout.
  QAction* layoutMenuItem(WallLayout layout) const;

  // Placing cameras (WallArrangement, CamsViewController_Arrangement.cpp).
  const WallArrangement& arrangement() const { return arrangement_; }
  // The camera of `slot` goes to the tile at `position`; the one there takes its place, and the
  // tiles are laid out again. What each camera plays goes with it (its connection, recording
  // and alarm are its slot's).
  void moveCameraToTile(int slot, int position);
  // A camera dropped on the tile of `ontoSlot` (from the camera list or another tile).
  void cameraDropped(int slot, int ontoSlot);
  // Camera ▸ Move Camera to Tile…: asks where the selected camera goes (not modal); the
  // question, while open.
  void askWhereToMoveCamera();
  QInputDialog* moveCameraQuestion() const { return moveQuestion_; }

  // The camera tour (CameraTour).
  CameraTour& tour() { return tour_; }
  void setTourOn(bool on);
  // View ▸ Tour Interval…: asks for the seconds (not modal); the question, while open.
  void askTourInterval();
  QInputDialog* tourIntervalQuestion() const { return tourQuestion_; }

  // Selection and input.
  void selectCameraByIndex(int n);
  // What a click on slot n's tile does: it becomes the selected slot, the control panel and the
  // wall's controls act on it. The arrow keys and a screen reader's Press select this way.
  void selectTile(int n);
  void mousePressed(int clickCount, QTPlayerViewSubclass* sender) override;
  void keyPressed(uint16_t keyCode, QTPlayerViewSubclass* sender) override;
  int selectedCamIndex() const { return selectedCamIndex_; }

  // Connection (TileConnections).
  bool ConnectCamByIndex(int n) { return connections_.connectTile(n); }
  void Connect() { ConnectCamByIndex(selectedCamIndex_); }
  bool onPlay() override { return ConnectCamByIndex(selectedCamIndex_); }
  void ConnectAll();
  void onConnectAll() override { ConnectAll(); }
  void disConnectCamByIndex(int n) { connections_.disconnectTile(n); }
  // A connected slot whose stored camera changed (a password mended in the camera list,
  // another address) connects again with what is stored now; a save that changes nothing
  // leaves it alone, and a slot whose camera went is disconnected.
  void cameraRecordWritten(int n) { connections_.cameraRecordWritten(n); }
  void disConnect() { disConnectCamByIndex(selectedCamIndex_); }
  void onStop() override { disConnect(); }
  void disConnectAll();
  void onDisconnectAll() override { disConnectAll(); }
  const TileConnections& connections() const { return connections_; }
  // The message about a camera's streams (a failing sub stream, streams of different shapes),
  // while shown, and how many were.
  QMessageBox* streamAlert() const { return streamAlert_; }
  int streamAlertsShown() const { return streamAlertsShown_; }
  // What slot n's tile says of its camera, in its words: "Online" while pictures come,
  // "Connecting…", "Camera does not answer", … while it tries, "Not connected", or "Not on the
  // wall" for a slot without a tile (0, 10 and above).
  QString statusTextForCamIndex(int n) const;

  // Full screen (FullScreen).
  void toggleFullScreen();  // the button: the selected slot's tile
  // The tile goes full screen and shows its camera's main stream.
  void toggleFullScreen(QTPlayerViewSubclass* view);
  void exitFullScreen(QTPlayerViewSubclass* view) { fullScreen_.leave(view); }
  void onFullScreen() override { toggleFullScreen(); }
  bool isFullScreen() const { return fullScreen_.isFullScreen(); }
  // The View menu's zoom items (on the full-screen tile, else the selected one).
  TileZoomCommands* zoomCommands() const { return zoomCommands_; }
  QWidget* fullScreenWindow() const { return fullScreen_.window(); }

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
  // The camera names over the tiles' pictures (the View menu's Camera Names), remembered.
  void showCameraNames(bool shown);
  bool isToolBoxVisible() const { return isToolBoxVisible_; }
  bool isControlPanelVisible() const { return isControlPanelVisible_; }

  // Control states (ControlState): the one place where the wall's buttons and menu items
  // change state.
  void disableAllButtons() { controls_.disableAllButtons(); }
  void enableConnectButtons() { controls_.enableConnectButtons(); }
  void enableRecordButtons() { controls_.enableRecordButtons(); }
  void enableRecordMenu() { controls_.enableRecordMenu(); }
  void disableRecordMenu() { controls_.disableRecordMenu(); }
  void enableAlarmMenu() { controls_.enableAlarmMenu(); }
  void disableAlarmMenu() { controls_.disableAlarmMenu(); }
  const ControlState& controlState() const { return controls_; }

  // Recording (WallRecording).
  void startRecordForCamIndex(int n) { recording_.startRecording(n); }
  void startRecord(QObject* sender = nullptr);
  void startRecordAll();
  void stopRecordCamByIndex(int n);
  void stopRecord() { stopRecordCamByIndex(selectedCamIndex_); }
  void stopRecordAll();
  void startAlarmRecording(int n) { recording_.startAlarmRecording(n); }
  // The slots' alarms, and where each takes its motion from.
  WallRecording& recording() { return recording_; }
  void alarmStreamLost(int n) { recording_.alarmStreamLost(n); }  // tells the user, without stopping anything
  void openPathInFinder() { WallRecording::openRecordingFolder(); }
  // The recordings window (made on first use, kept), on the selected slot's camera.
  void showRecordings();
  RecordingsWindow* recordingsWindow() const { return recordingsWindow_.get(); }
  void finishRecordings();  // ends every recorder gracefully (the program is ending)
  void onOpen() override { openPathInFinder(); }
  void onRecord() override { startRecordForCamIndex(selectedCamIndex_); }
  void onStopRecord() override { stopRecord(); }
  // The size watch of slot n's current recording, or null.
  RecordingFileObserver* recordingObserver(int n) { return recording_.observer(n); }
  // The message about the latest kind of recording failure, while shown, and how many were.
  QMessageBox* recordingAlert() const { return recording_.alert(); }
  // The message that says which alarms the start armed again, while shown.
  QMessageBox* rearmedAlarmsAlert() const { return rearmedAlert_; }
  int recordingAlertsShown() const { return recording_.alertsShown(); }
  // Alarm stops, restart pauses and the tour go through this (the main loop unless a test
  // gives another).
  void setScheduler(Scheduler* scheduler) {
    recording_.setScheduler(scheduler);
    notifications_.setScheduler(scheduler);
    tour_.setScheduler(scheduler);
  }
  // Whether the wall is the window the user works in (its window, full-screen tile or panel):
  // desktop notifications are for when it is not.
  bool isWallActive() const;

  // Motion alarms (WallRecording).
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

  // Snapshots and the recording settings window (SnapshotAndSettings). Both windows are made
  // on first use, once per process.
  void showSnapShotView() { windows_.showSnapshot(selectedCamIndex_, true); }  // the button and menu item
  void onSnapshot() override { windows_.showSnapshot(selectedCamIndex_, false); }  // the control panel
  void closeSnapShotWindow() { windows_.snapshotClosed(); }       // the snapshot window's windowClosing
  void showRecordConfig() { windows_.showSettings(); }            // the settings button and menu item
  void closeRecordConfigWindow() { windows_.settingsClosed(); }   // the settings window's windowClosing
  static SnapShotViewController* snapViewController() { return SnapshotAndSettings::snapshotWindow(); }
  static RecordConfig* recordConfig() { return SnapshotAndSettings::settingsWindow(); }

  // Window delegate.
  void windowWillMove() override;
  void windowWillMiniaturize() override;
  void windowWillResize() override;
  void windowDidResize() override;
  void windowWillClose() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Slots 1 to kWallSlots; the descriptor of slot n is at index n - 1.
  CameraDescriptor* descriptor(int slot);
  const std::array<std::unique_ptr<CameraDescriptor>, kWallSlots>& cameras() const { return cameras_; }
  const Ui::CamViewScreen& ui() const { return *ui_; }
  ControlPanelController* controlPanel() const { return controlPanel_.get(); }

 private:
  void loadWindow();
  void awakeFromNib();
  void windowDidLoad();
  void wireActions();
  void wireRecordingActions();
  void wireAlarmActions();
  void bindControls();
  void followJobs();
  CameraDescriptor* selectedDescriptor();
  void showControlPanelForSelection();
  void refreshControlPanel();
  void syncCheckMark(QAction* item);
  // Slot n's tile and descriptor take the name stored for the slot ("Undefined" when none).
  void showCameraName(int n);
  void tileReturned(QTPlayerViewSubclass* view);
  // The wall's other layouts, the camera-placing and tour items (CamsViewController_Arrangement.cpp).
  void addArrangementMenus();
  CameraTour::Facts tourFacts();
  void showLayoutControls();
  // After the layout or the arrangement changed: the tiles' positions and names, and which
  // camera plays its main stream on the big tile.
  void arrangementChanged();
  void updateWallView();
  // What the last run left (CamsViewController_Session.cpp).
  void restoreWindowPlace();
  void restoreShownState();
  void fitShownWindow();
  void windowPlaceChanged();
  void saveWindowPlace();
  void rearmAlarms();
  void tellRearmedAlarms();
  void rememberAlarm(int n, bool armed);
  void showStreamTrouble(int n, const QString& text, const QString& detail);

  // First made, last gone: the recorders and motion clients in the descriptors use its
  // scheduler and network access to the end.
  WallRecording recording_;
  WallArrangement arrangement_;
  std::unique_ptr<CamViewWindow> window_;
  std::unique_ptr<Ui::CamViewScreen> ui_;
  std::array<std::unique_ptr<CameraDescriptor>, kWallSlots> cameras_;
  std::array<QRectF, kWallSlots> placeholderFrames_;
  std::unique_ptr<ControlPanelController> controlPanel_;
  std::unique_ptr<RecordingsWindow> recordingsWindow_;
  QMenu* sharedLeadingMenu_ = nullptr;
  QMenu* sharedTrailingMenu_ = nullptr;
  TileConnections connections_;
  ControlState controls_;
  SnapshotAndSettings windows_;
  WallNotifications notifications_;
  // Gone before the window: a tile still full screen goes back into its placeholder first.
  FullScreen fullScreen_;
  CameraTour tour_;
  TileDragDrop dragDrop_;
  TileZoomCommands* zoomCommands_ = nullptr;  // a child of this

  std::vector<std::pair<WallLayout, QAction*>> layoutMenuItems_;  // the View menu's, for every layout
  QAction* moveCameraMenu_ = nullptr;
  QAction* tourMenu_ = nullptr;
  QAction* tourIntervalMenu_ = nullptr;
  QPointer<QInputDialog> moveQuestion_;
  QPointer<QInputDialog> tourQuestion_;
  int selectedCamIndex_ = 1;
  bool isToolBoxVisible_ = false;
  bool isControlPanelVisible_ = false;
  bool isMute_ = false;
  bool tilesBuilt_ = false;
  bool windowShownOnce_ = false;
  bool restoreMaximized_ = false;
  QTimer* windowSaveTimer_ = nullptr;  // the window's
  QString rearmedNotice_;              // which alarms were armed again, until told
  QPointer<QMessageBox> rearmedAlert_;
  QPointer<QMessageBox> streamAlert_;
  int streamAlertsShown_ = 0;
};

}  // namespace gw
