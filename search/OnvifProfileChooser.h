#pragma once
// The ONVIF part of the search window's detail fields: for a camera found by ONVIF, reads its
// model and video profiles with the user name and password the user typed, and lets the user
// pick the stream to add (main or sub stream, with its size and codec shown). Main thread only;
// the reading itself is asynchronous (onvif::DeviceReader), so nothing here waits.
#include "onvif/DeviceReader.h"

#include <QGroupBox>
#include <QPointer>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace gw {

class OnvifProfileChooser : public QGroupBox {
  Q_OBJECT
 public:
  explicit OnvifProfileChooser(QWidget* parent = nullptr);

  // Forget any earlier reading; `service` is the camera's device service ("" hides the box).
  void reset(const QString& service);
  // A camera that answered ONVIF is shown.
  bool active() const { return !service_.isEmpty(); }
  // Read the camera with these credentials; readingFinished or failed follows, once.
  void read(const QString& userName, const QString& password);
  bool isReading() const { return reader_ != nullptr; }

  // The profile chosen, when the camera gave it a stream address.
  std::optional<onvif::MediaProfile> chosenProfile() const;
  const std::optional<onvif::CameraReading>& reading() const { return reading_; }

  QPushButton* readButton() const { return btnReadOnvif_; }
  QComboBox* profiles() const { return onvifProfiles_; }
  QLabel* status() const { return onvifStatus_; }

  // "MainStream: 640 × 480 MPEG4" as the chooser lists a profile.
  static QString profileText(const onvif::MediaProfile& profile);

 signals:
  void readButtonPressed();
  void readingFinished(const gw::onvif::CameraReading& reading);
  void failed(const QString& message);
  void profileChosen();

 private:
  QString service_;
  QPointer<onvif::DeviceReader> reader_;
  std::optional<onvif::CameraReading> reading_;
  QPushButton* btnReadOnvif_;
  QComboBox* onvifProfiles_;
  QLabel* onvifStatus_;
};

}  // namespace gw
