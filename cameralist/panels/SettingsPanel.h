#pragma once
// The per-camera settings panel of the wall: host, main and sub stream addresses, the stream the
// wall's small tiles show, recording file name and recording duration (whole units) of cameras 1
// to 6, and their motion alarm settings (MotionSettingsBox), one page each, each page with its own
// Save button. The values are read afresh from the settings store every time the panel is shown.
// Main thread only.
#include <QImage>
#include <QObject>

#include <array>
#include <functional>
#include <memory>

class QDialog;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace Ui {
class SettingsController;
}

namespace gw {

class MotionSettingsBox;

class SettingsPanel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kCameras = 6;

  SettingsPanel();
  ~SettingsPanel() override;

  void doShowWindow();
  void loadSettings();
  // Stores camera k's values (k = 1 to 6); nothing else is written. A stream address that
  // cannot be stored is refused with an alert, and then nothing is written.
  void saveSettingsCam(int k);
  // Copies camera k's stepper into its duration field.
  void stepperActionCam(int k);

  QDialog* cam1Panel();
  QTabWidget* settingView();
  QLineEdit* camUrl(int k);
  QLineEdit* camStreamUrl(int k);
  QLineEdit* camSubStreamUrl(int k);
  QComboBox* camWallStream(int k);  // 0: sub stream, 1: main stream
  QLineEdit* camFileName(int k);
  QLineEdit* camDuration(int k);
  QSpinBox* camStepper(int k);
  MotionSettingsBox* camMotion(int k);

  // Where the motion mask is painted over: camera k's current picture (null: none). The wall
  // that owns the panel hands in its tiles' pictures.
  void setPictureSource(std::function<QImage(int k)> source) { pictureSource_ = std::move(source); }

 private:
  void loadWindow();
  struct Controls {
    QLineEdit* url;
    QLineEdit* streamUrl;
    QLineEdit* subStreamUrl;
    QComboBox* wallStream;
    QLineEdit* fileName;
    QLineEdit* duration;
    QSpinBox* stepper;
    MotionSettingsBox* motion;
  };
  Controls& controls(int k);

  std::unique_ptr<QDialog> panel_;
  std::unique_ptr<Ui::SettingsController> ui_;
  std::array<Controls, kCameras> controls_{};
  std::function<QImage(int k)> pictureSource_;
};

}  // namespace gw
