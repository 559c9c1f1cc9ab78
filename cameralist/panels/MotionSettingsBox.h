#pragma once
// One camera's motion alarm settings in the per-camera settings panel: where motion comes from
// ("Chosen by the camera", "Camera's motion stream", "ONVIF events", "Motion in the picture"),
// the camera's ONVIF address, and for motion in the picture its sensitivity and the areas it
// ignores, painted over the camera's picture. Loaded from and stored into the camera's record
// with the page's other values. Main thread only.
#include <QGroupBox>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace gw {

class DataObject;
class MotionMaskEditor;

class MotionSettingsBox : public QGroupBox {
  Q_OBJECT
 public:
  MotionSettingsBox(int camera, QWidget* parent = nullptr);

  void load(const DataObject& camera);
  // Writes the values into `camera`; false (and an alert over `parent`, nothing written) when
  // the ONVIF address cannot be stored.
  bool store(DataObject& camera, QWidget* parent) const;
  void setPicture(const QImage& picture);

  QComboBox* source() const { return source_; }
  QLineEdit* onvifUrl() const { return onvifUrl_; }
  QComboBox* sensitivity() const { return sensitivity_; }
  MotionMaskEditor* mask() const { return mask_; }
  QPushButton* clearMask() const { return clearMask_; }

  // The sentence that says what is wrong with an ONVIF address as typed, or "" when it may be
  // stored (empty, or http(s) with a host and without user name or password).
  static QString onvifAddressProblem(const QString& text);

 private:
  void showPictureSettings();

  QComboBox* source_;
  QLineEdit* onvifUrl_;
  QComboBox* sensitivity_;
  MotionMaskEditor* mask_;
  QPushButton* clearMask_;
};

}  // namespace gw
