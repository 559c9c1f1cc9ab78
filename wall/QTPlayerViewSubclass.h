#pragma once
// The camera view of one tile: shows the slot's live movie with the camera's name over it,
// draws "Undefined" when the slot has no address and why its armed motion alarm gets no events,
// and hands mouse and key input to its event delegate (the wall) instead of handling it itself.
//
// To a screen reader it is a list item of the wall's tiles (wall/TileAccessibility.h): named by
// its slot and camera, selectable, and described by what its connection, recording and alarm
// do, and how far it is zoomed; it tells the screen reader when any of that changes.
//
// It zooms into its picture itself (in the wall and in full screen alike): the mouse wheel
// about the pointer, dragging pans while zoomed, and zoomIn/zoomOut/resetZoom for the menu
// items and the screen reader's actions. A click still selects (the press goes to the wall).
#include "media/present/MovieView.h"

#include <QPointF>

#include <cstdint>
#include <optional>

namespace gw {

class IQTPlayerViewDelegate;

class QTPlayerViewSubclass : public MovieView {
  Q_OBJECT
 public:
  explicit QTPlayerViewSubclass(QWidget* parent = nullptr);

  IQTPlayerViewDelegate* eventDelegate() const { return eventDelegate_; }
  void setEventDelegate(IQTPlayerViewDelegate* d) { eventDelegate_ = d; }

  // Plays `movie` and follows what its connection does (for the screen reader).
  void setMovie(std::shared_ptr<Movie> movie);

  // Setters only store (the wall decides when to redraw) and tell a screen reader.
  bool isConnectedCam() const { return isConnectedCam_; }
  void setIsConnectedCam(bool v) {
    isConnectedCam_ = v;
    describeState();
  }
  bool isRecordingCam() const { return isRecordingCam_; }
  void setIsRecordingCam(bool v) {
    isRecordingCam_ = v;
    describeState();
  }
  bool isAlarmCam() const { return isAlarmCam_; }
  void setIsAlarmCam(bool v) {
    isAlarmCam_ = v;
    describeState();
  }
  bool isSelected() const { return isSelected_; }
  void setIsSelected(bool v);
  bool isUndefined() const { return isUndefined_; }
  void setIsUndefined(bool v) {
    isUndefined_ = v;
    describeState();
  }
  // Why the slot's recording fails; empty while it works or does not record.
  const QString& recordingFailure() const { return recordingFailure_; }
  void setRecordingFailure(const QString& v) {
    recordingFailure_ = v;
    describeState();
  }
  // Which stream the tile shows and at what size, with why it is not the one it should be
  // ("Sub stream, 640 × 360"); and what that means for its sound. Empty while not connected.
  // The tile's tooltip (and so its accessible description) says the first; the control panel
  // both.
  const QString& streamText() const { return streamText_; }
  void setStreamText(const QString& v) {
    streamText_ = v;
    describeState();
  }
  const QString& soundNote() const { return soundNote_; }
  void setSoundNote(const QString& v) { soundNote_ = v; }
  // Why the slot's motion alarm gets no motion events, in a sentence; empty while its event
  // stream works or the alarm is off. Shown along the tile's bottom edge while the alarm is on.
  const QString& alarmTrouble() const { return alarmTrouble_; }
  void setAlarmTrouble(const QString& v) {
    alarmTrouble_ = v;
    describeState();
  }
  // Where the slot's motion alarm takes motion from while it is on ("ONVIF events", …), and
  // why it has no motion source (empty when it has one): the tile says so.
  const QString& motionSource() const { return motionSource_; }
  const QString& noMotionSource() const { return noMotionSource_; }
  void setMotionSource(const QString& source, const QString& noSource);
  // What the strip along the tile's bottom edge says while the alarm is on: that it has no
  // motion source and why, else why its motion events do not come; empty: nothing wrong.
  QString alarmNotice() const;
  int camIndex() const { return camIndex_; }
  void setCamIndex(int v);
  // Where on the wall the tile is (1 for the top left tile), set by the wall as it lays the tiles
  // out; 0 before. A screen reader hears it in the tile's name.
  int tilePosition() const { return tilePosition_ ? tilePosition_ : camIndex_; }
  void setTilePosition(int position) { tilePosition_ = position; }
  // The camera's name, drawn over the picture while names are shown.
  const QString& cameraName() const { return cameraName_; }
  void setCameraName(const QString& name);
  bool isNameShown() const { return isNameShown_; }
  void setNameShown(bool shown);

  // What the tile's connection does, in the words the control panel shows: "Camera is
  // connected", "No camera is connected", "Connecting…", "Wrong user name or password", …
  QString connectionStatus() const;
  // What a screen reader hears: the name ("Camera tile 2: Yard", by the tile's position) and the states ("Camera is
  // connected, recording, motion alarm on").
  QString accessibleTileName() const;
  QString stateDescription() const;

  // The zoom commands: a step in or out about the middle of what is shown, and back to the
  // whole picture. Each returns whether the zoom changed.
  bool zoomIn() { return zoomAtCentre(PictureZoom::kStep); }
  bool zoomOut() { return zoomAtCentre(1 / PictureZoom::kStep); }
  bool zoomReset() { return resetZoom(); }
  // "zoomed to 2.8×" while zoomed; empty at 1×.
  QString zoomText() const;

  // Maps a key event to the code handed to the delegate (Escape is kKeyCodeEscape).
  static uint16_t keyCodeFor(int qtKey);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Tells a screen reader when the description changed.
  void describeState();
  void drawNameLabel(QPainter& p);
  bool soundOnly() const;  // its movie plays sound and has no picture
  void drawSoundOnlyName(QPainter& p);
  void drawAlarmTrouble(QPainter& p, const QString& notice);
  void showZoom();

  IQTPlayerViewDelegate* eventDelegate_ = nullptr;
  bool isConnectedCam_ = false;
  bool isRecordingCam_ = false;
  bool isAlarmCam_ = false;
  bool isSelected_ = false;
  bool isUndefined_ = false;
  bool isNameShown_ = true;
  int camIndex_ = -1;
  int tilePosition_ = 0;
  QString recordingFailure_;
  QString cameraName_;
  QString describedAs_;  // the description a screen reader was last told of
  QMetaObject::Connection movieState_;
  QString streamText_;
  QString soundNote_;
  QString alarmTrouble_;
  QString motionSource_;
  QString noMotionSource_;
  std::optional<QPointF> dragFrom_;  // where the pointer was, while a drag pans the picture
};

}  // namespace gw
