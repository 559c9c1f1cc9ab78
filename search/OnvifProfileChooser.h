#pragma once
// The ONVIF part of the search window's detail fields: for a camera found by ONVIF, reads its
// model and video profiles with the user name and password the user typed, and picks the
// camera's two streams from them: the profile with the most pixels as its main stream, the one
// with the fewest as its sub stream (each shown with its size and codec; the user can change
// either, and choose no sub stream). Main thread only;
// the reading itself is asynchronous (onvif::DeviceReader), so nothing here waits.
#include "onvif/DeviceReader.h"

#include <QGroupBox>
#include <QPointer>

#include <optional>
#include <utility>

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

  // The profile chosen as the main stream, when the camera gave it a stream address.
  std::optional<onvif::MediaProfile> chosenProfile() const;
  // The profile chosen as the sub stream; none when "no sub stream" is chosen, or it has no
  // stream address, or it is the main stream's profile.
  std::optional<onvif::MediaProfile> chosenSubProfile() const;
  const std::optional<onvif::CameraReading>& reading() const { return reading_; }

  QPushButton* readButton() const { return btnReadOnvif_; }
  QComboBox* profiles() const { return onvifProfiles_; }        // the main stream's
  QComboBox* subProfiles() const { return onvifSubProfiles_; }  // the sub stream's; item 0: none
  QLabel* status() const { return onvifStatus_; }

  // "MainStream: 640 × 480 MPEG4" as the chooser lists a profile.
  static QString profileText(const onvif::MediaProfile& profile);
  // Of the profiles with a stream address, the indexes of the one with the most pixels and of
  // another with the fewest (-1 when there is none); the earlier one wins a tie.
  static std::pair<int, int> mainAndSub(const QList<onvif::MediaProfile>& profiles);

 signals:
  void readButtonPressed();
  void readingFinished(const gw::onvif::CameraReading& reading);
  void failed(const QString& message);
  void profileChosen();

 private:
  void clearProfiles();
  std::optional<onvif::MediaProfile> profileOf(const QComboBox* box) const;

  QString service_;
  QPointer<onvif::DeviceReader> reader_;
  std::optional<onvif::CameraReading> reading_;
  QPushButton* btnReadOnvif_;
  QComboBox* onvifProfiles_;
  QComboBox* onvifSubProfiles_;
  QLabel* onvifStatus_;
};

}  // namespace gw
