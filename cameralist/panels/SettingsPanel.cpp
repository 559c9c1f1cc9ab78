/*
 * Fills a dialog with the settings of a fixed number of cameras and saves them one camera at a
 * time. The dialog is built on first use, and the accessors reach its widgets through controls,
 * which builds it if needed. Values come from two places: the camera record in CameraStore, and
 * the file name and recording time through Common. Showing the window does not fill it;
 * loadSettings does that.
 */
#include "cameralist/panels/SettingsPanel.h"

#include "cameralist/panels/MotionSettingsBox.h"
#include "cameralist/panels/StreamAddressField.h"
#include "search/Alert.h"
#include "settings/CameraStore.h"
#include "settings/StreamAddress.h"
#include "settings/Common.h"
#include "settings/HostName.h"
#include "settings/PreferencesText.h"
#include "ui_SettingsController.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>

#include <cmath>

namespace gw {

SettingsPanel::SettingsPanel() = default;
// Defined here because destroying the form held by ui_ needs its complete type, which the
// generated header included above provides.
SettingsPanel::~SettingsPanel() = default;

void SettingsPanel::loadWindow() {
  if (panel_) return;
  panel_ = std::make_unique<QDialog>();
  ui_ = std::make_unique<Ui::SettingsController>();
  ui_->setupUi(panel_.get());
  panel_->setObjectName(QStringLiteral("cam1Panel"));
  // Widgets are found by object name, so the names in the form must keep this pattern. Cameras
  // count from 1 and the array from 0: camera 1 has cam1Url and entry 0.
  for (int k = 1; k <= kCameras; ++k) {
    const QString n = QString::number(k);
    Controls& c = controls_[size_t(k - 1)];
    c.url = panel_->findChild<QLineEdit*>(QStringLiteral("cam%1Url").arg(n));
    c.streamUrl = panel_->findChild<QLineEdit*>(QStringLiteral("cam%1StreamUrl").arg(n));
    c.subStreamUrl = panel_->findChild<QLineEdit*>(QStringLiteral("cam%1SubStreamUrl").arg(n));
    c.wallStream = panel_->findChild<QComboBox*>(QStringLiteral("cam%1WallStream").arg(n));
    c.fileName = panel_->findChild<QLineEdit*>(QStringLiteral("cam%1FileName").arg(n));
    c.duration = panel_->findChild<QLineEdit*>(QStringLiteral("cam%1Duration").arg(n));
    c.stepper = panel_->findChild<QSpinBox*>(QStringLiteral("cam%1Stepper").arg(n));
    auto* save = panel_->findChild<QPushButton*>(QStringLiteral("saveSettingsCam%1").arg(n));
    // The motion alarm's settings below the page's other values, above its Save button.
    if (auto* grid = panel_->findChild<QGridLayout*>(QStringLiteral("cam%1Layout").arg(n))) {
      c.motion = new MotionSettingsBox(k, save->parentWidget());
      // Save is taken out and added again below the new box. Rows count from 0, so rowCount is the
      // first free row: with 9 rows the box goes into row 9 and Save into row 10.
      grid->removeWidget(save);
      const int row = grid->rowCount();
      grid->addWidget(c.motion, row, 0, 1, grid->columnCount());
      grid->addWidget(save, row + 1, 1, 1, grid->columnCount() - 1);
    }
    connect(save, &QPushButton::clicked, this, [this, k] { saveSettingsCam(k); });
    connect(c.stepper, &QSpinBox::valueChanged, this, [this, k] { stepperActionCam(k); });
  }
}

SettingsPanel::Controls& SettingsPanel::controls(int k) {
  loadWindow();
  // A number out of range gets the nearest camera's controls, so 0 gives camera 1. saveSettingsCam
  // does not rely on this and refuses such a number, so it cannot overwrite another camera.
  return controls_[size_t(std::clamp(k, 1, kCameras) - 1)];
}

QDialog* SettingsPanel::cam1Panel() {
  loadWindow();
  return panel_.get();
}
QTabWidget* SettingsPanel::settingView() {
  loadWindow();
  return ui_->settingView;
}
QLineEdit* SettingsPanel::camUrl(int k) { return controls(k).url; }
QLineEdit* SettingsPanel::camStreamUrl(int k) { return controls(k).streamUrl; }
QLineEdit* SettingsPanel::camSubStreamUrl(int k) { return controls(k).subStreamUrl; }
QComboBox* SettingsPanel::camWallStream(int k) { return controls(k).wallStream; }
QLineEdit* SettingsPanel::camFileName(int k) { return controls(k).fileName; }
QLineEdit* SettingsPanel::camDuration(int k) { return controls(k).duration; }
QSpinBox* SettingsPanel::camStepper(int k) { return controls(k).stepper; }
MotionSettingsBox* SettingsPanel::camMotion(int k) { return controls(k).motion; }

void SettingsPanel::doShowWindow() {
  loadWindow();
  panel_->show();
  // A panel that is already open may lie behind other windows, where show alone changes nothing.
  panel_->raise();
  panel_->activateWindow();
}

void SettingsPanel::loadSettings() {
  for (int k = 1; k <= kCameras; ++k) {
    Controls& c = controls(k);
    const DataObject camera = CameraStore::load(k);
    c.url->setText(camera.camhost());
    c.streamUrl->setText(camera.streamURL());
    c.subStreamUrl->setText(camera.subStreamURL());
    // Item 1 stands for the main stream here and in saveSettingsCam; the two must agree with the
    // order of the items in the form.
    c.wallStream->setCurrentIndex(wallShowsMain(camera) ? 1 : 0);
    c.motion->load(camera);
    // Without a picture source the mask editor gets a null image and draws its plain background.
    c.motion->setPicture(pictureSource_ ? pictureSource_(k) : QImage());
    c.fileName->setText(Common::getFileNameForCamIndex(k));
    const double stored = Common::getRecordTimeForCamIndex(k);
    // Whole units, the fraction dropped toward zero (kept inside int for absurd stored values).
    const int d = int(std::clamp(std::trunc(stored), double(INT32_MIN), double(INT32_MAX)));
    c.duration->setText(QString::number(d));
    // The spin box limits a value to its own range. With its signal let through, stepperActionCam
    // would then replace the stored duration just put into the text field with the limited one.
    // The block ends with each turn of the loop.
    const QSignalBlocker quiet(c.stepper);  // loading is not a stepper action
    c.stepper->setValue(d);
  }
}

void SettingsPanel::saveSettingsCam(int k) {
  if (k < 1 || k > kCameras) return;
  Controls& c = controls(k);
  // An empty host clears the slot's camera; anything else must be a host name or an address.
  if (!c.url->text().isEmpty() && !isHostNameOrAddress(c.url->text())) {
    openAlert(panel_.get(), alertTitle(), hostFieldRefusal());
    return;
  }
  // Credentials typed into an address are no fault: the store takes them out into the camera's
  // user name and password. The rest of the address is checked.
  if (!acceptStreamAddress(panel_.get(), credentialsInAddress(c.streamUrl->text().trimmed()).url) ||
      !acceptStreamAddress(panel_.get(), credentialsInAddress(c.subStreamUrl->text().trimmed()).url, StreamField::Sub))
    return;
  // Starting from the stored record keeps the values this page does not show. It is a copy, so
  // returning on the next line leaves the store as it was.
  DataObject camera = CameraStore::load(k);
  if (!c.motion->store(camera, panel_.get())) return;
  camera.setCamhost(c.url->text());
  camera.setStreamURL(c.streamUrl->text().trimmed());
  camera.setSubStreamURL(c.subStreamUrl->text().trimmed());
  camera.setWallStream(c.wallStream->currentIndex() == 1 ? kWallShowsMain : QString());
  // The record must be saved before the address fields are read back below, or they would show the
  // previous addresses.
  CameraStore::save(k, camera);
  // As stored: credentials typed into an address went to the camera's user name and password.
  c.streamUrl->setText(Common::getStreamURLForCamIndex(k));
  c.subStreamUrl->setText(Common::getSubStreamURLForCamIndex(k));
  Common::setFileNameForCamIndex(k, c.fileName->text());
  // The text field is what is saved, not the stepper, so a duration typed by hand counts even
  // though the stepper does not follow it.
  Common::setRecordTimeForCamIndex(k, double(leadingInt32(c.duration->text())));
}

// Works in one direction and only on the widgets: the stepper's value goes into the text field,
// and nothing is stored until Save.
void SettingsPanel::stepperActionCam(int k) {
  Controls& c = controls(k);
  c.duration->setText(QString::number(c.stepper->value()));
}

}  // namespace gw
