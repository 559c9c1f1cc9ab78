#pragma once
// The floating control panel beside the wall window: shows the slot it acts on (the last
// clicked tile) and hands every command to its delegate, the wall.
#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>

class QWidget;

namespace Ui {
class ControlPanel;
}

namespace gw {

class CameraDescriptor;
class IControlPanelDelegate;
class Movie;

class ControlPanelController : public QObject {
  Q_OBJECT
 public:
  ControlPanelController();
  ~ControlPanelController() override;

  IControlPanelDelegate* delegate() const { return delegate_; }
  void setDelegate(IControlPanelDelegate* d) { delegate_ = d; }
  bool isVisible() const { return isVisible_; }
  CameraDescriptor* currentCamera() const { return currentCamera_; }
  QRect oldParentRect() const { return oldParentRect_; }
  QWidget* panel() const { return panel_.get(); }
  const Ui::ControlPanel& ui() const { return *ui_; }

  void showPanelForWindow(QWidget* parentWindow, CameraDescriptor* camera);
  // Moves (and, when the screen is too narrow, narrows) the parent and returns where the panel
  // goes: its left edge on the parent's right edge, the top edges level.
  QPoint calculateOriginAccordingToParentWindowRect(const QRect& frame, QWidget* parent);
  void remove();
  void hide();
  void setupControls();
  // The recording status says so, with the reason, when the slot's recording fails.
  void showRecordingFailure();
  // The recording status says whether the slot's alarm has a motion source (and its tooltip
  // which, or why not); nothing else of the panel changes.
  void showAlarmSource();

  // The controls' actions.
  void onPlay();
  void onStop();
  void onRecord();
  void onChangeRecordType(QObject* sender);
  void onSetVolume();
  void showOneCam();
  void showFourCams();
  void showNineCams();
  void onConnectAll();
  void onDisconnectAll();
  void onSnapshot();
  void onFullScreen();
  void onOpen();
  void onRecordSettings();
  void onHide() { hide(); }

 private:
  void setConnectedControls(bool connected);
  // The status label says what the slot's connection really does (connecting, wrong
  // credentials, …), from its movie, the source the tile draws from, and follows it.
  void showConnectionState();
  void setLayoutImages(const char* one, const char* four, const char* nine);

  std::unique_ptr<QWidget> panel_;
  std::unique_ptr<Ui::ControlPanel> ui_;
  IControlPanelDelegate* delegate_ = nullptr;
  CameraDescriptor* currentCamera_ = nullptr;
  QWidget* _parentWindow = nullptr;
  QRect oldParentRect_;  // frame origin and content size at the last show
  bool isVisible_ = false;
  bool connectedShown_ = false;     // the controls are set for a connected slot
  QPointer<Movie> watchedMovie_;    // the shown slot's movie, whose state changes are followed
  QMetaObject::Connection movieStateConnection_;
  bool placing_ = false;  // the panel itself is moving the wall window
};

}  // namespace gw
