#pragma once
// The camera view of one tile: shows the slot's live movie, draws "Undefined" when the slot has
// no address, and hands mouse and key input to its event delegate (the wall) instead of
// handling it itself.
#include "media/present/MovieView.h"

#include <cstdint>

namespace gw {

class IQTPlayerViewDelegate;

class QTPlayerViewSubclass : public MovieView {
  Q_OBJECT
 public:
  explicit QTPlayerViewSubclass(QWidget* parent = nullptr);

  IQTPlayerViewDelegate* eventDelegate() const { return eventDelegate_; }
  void setEventDelegate(IQTPlayerViewDelegate* d) { eventDelegate_ = d; }

  // Setters only store (the wall decides when to redraw); the recording, alarm and failure
  // states also go into the tile's accessible description.
  bool isConnectedCam() const { return isConnectedCam_; }
  void setIsConnectedCam(bool v) { isConnectedCam_ = v; }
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
  void setIsSelected(bool v) { isSelected_ = v; }
  bool isUndefined() const { return isUndefined_; }
  void setIsUndefined(bool v) { isUndefined_ = v; }
  // Why the slot's recording fails; empty while it works or does not record.
  const QString& recordingFailure() const { return recordingFailure_; }
  void setRecordingFailure(const QString& v) {
    recordingFailure_ = v;
    describeState();
  }
  // Where the slot's motion alarm takes motion from while it is on ("ONVIF events", …), and
  // why it has no motion source (empty when it has one): the tile says so.
  const QString& motionSource() const { return motionSource_; }
  const QString& noMotionSource() const { return noMotionSource_; }
  void setMotionSource(const QString& source, const QString& noSource);
  int camIndex() const { return camIndex_; }
  void setCamIndex(int v) { camIndex_ = v; }

  // Maps a key event to the code handed to the delegate (Escape is kKeyCodeEscape).
  static uint16_t keyCodeFor(int qtKey);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // What a screen reader hears besides the tile's name: its states, then its tooltip.
  void describeState();
  void paintNoMotionSource();

  IQTPlayerViewDelegate* eventDelegate_ = nullptr;
  bool isConnectedCam_ = false;
  bool isRecordingCam_ = false;
  bool isAlarmCam_ = false;
  bool isSelected_ = false;
  bool isUndefined_ = false;
  int camIndex_ = -1;
  QString recordingFailure_;
  QString motionSource_;
  QString noMotionSource_;
};

}  // namespace gw
