// The ONVIF side of the camera search: a WS-Discovery search beside the NDCP one, its devices
// merged into the found-cameras table by IP address, and the profile chooser of the detail
// fields that reads a camera's stream addresses and puts the chosen main and sub streams into the
// added record.
#include "onvif/WsDiscovery.h"
#include "platform/DiagnosticLog.h"
#include "platform/HandOff.h"
#include "search/Alert.h"
#include "search/OnvifProfileChooser.h"
#include "search/SearchCamera.h"
#include "settings/StreamAddress.h"
#include "ui_SearchCamera.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

namespace gw {

namespace {

const QString kNdcp = QStringLiteral("NDCP");
const QString kOnvif = QStringLiteral("ONVIF");

// "Maker:Model", the form the model-to-picture table knows ("KELVO:ONYX").
QString modelText(const onvif::DeviceInformation& info) {
  if (info.manufacturer.isEmpty()) return info.model;
  if (info.model.isEmpty()) return info.manufacturer;
  return info.manufacturer + QLatin1Char(':') + info.model;
}

}  // namespace

void SearchCamera::buildOnvifChooser() {
  auto& u = *ui_;
  onvifChooser_ = new OnvifProfileChooser(u.camDetBox);
  // Between the credentials and the add button: the profile is chosen before adding.
  const int row = u.detailsLayout->rowCount();
  u.detailsLayout->removeWidget(u.btnAdd);
  u.detailsLayout->addWidget(onvifChooser_, row, 0, 1, 3);
  u.detailsLayout->addWidget(u.btnAdd, row + 1, 1, 1, 2);
  QWidget::setTabOrder(u.displayLocation, onvifChooser_->readButton());
  QWidget::setTabOrder(onvifChooser_->readButton(), onvifChooser_->profiles());
  QWidget::setTabOrder(onvifChooser_->profiles(), onvifChooser_->subProfiles());
  QWidget::setTabOrder(onvifChooser_->subProfiles(), u.btnAdd);
  connect(onvifChooser_, &OnvifProfileChooser::readButtonPressed, this, &SearchCamera::readOnvifProfiles);
  connect(onvifChooser_, &OnvifProfileChooser::profileChosen, this, &SearchCamera::showOnvifProfile);
  connect(onvifChooser_, &OnvifProfileChooser::readingFinished, this, [this](const onvif::CameraReading& r) {
    const QString model = modelText(r.information);
    ui_->camModel->setText(model);
    camInfoObj_.camera.setModelName(model);
    if (ui_->camName->text().isEmpty()) ui_->camName->setText(r.information.model);
    showOnvifProfile();
  });
  connect(onvifChooser_, &OnvifProfileChooser::failed, this, [this](const QString& message) {
    QMessageBox* alert = openAlert(view_->window(), alertTitle(), message);
    alert->setTextFormat(Qt::PlainText);  // the camera's own words may be part of it
  });
}

void SearchCamera::startOnvifSearch() {
  onvifSearch_ = std::make_unique<onvif::WsDiscovery>();
  onvifDone_ = false;
  onvifWorker_ = std::thread([this, search = onvifSearch_.get()] {
    // The search window stops it when its time is up; the limit is only a backstop.
    search->run(std::chrono::milliseconds(kSearchMilliseconds + 5000));
    onvifDone_ = true;
    invokeHandedOver(this, [this] { workerEnded(); });
  });
}

void SearchCamera::stopOnvifSearch() {
  if (onvifSearch_) onvifSearch_->stop();
}

void SearchCamera::joinOnvifSearch() {
  stopOnvifSearch();
  if (onvifWorker_.joinable()) onvifWorker_.join();  // within one poll (50 ms) of the stop
}

bool SearchCamera::mergeOnvifDevices() {
  if (!onvifSearch_) return false;
  joinOnvifSearch();  // it has already ended: this does not wait
  for (SearchCameraObject& found : camerasList_)
    if (found.protocol.isEmpty()) found.protocol = kNdcp;
  for (const onvif::FoundDevice& d : onvifSearch_->devices().devices()) {
    const QUrl service = d.deviceService();
    auto same = std::find_if(camerasList_.begin(), camerasList_.end(),
                             [&](const SearchCameraObject& c) { return c.camera.camhost() == d.ip; });
    if (same != camerasList_.end()) {
      // One camera that answered both: NDCP's details stay, ONVIF's service is added.
      if (!same->protocol.contains(kOnvif)) same->protocol += QStringLiteral(", ") + kOnvif;
      if (same->onvifService.isEmpty()) same->onvifService = service.toString();
      continue;
    }
    SearchCameraObject found;
    DataObject& c = found.camera;
    c.setCamhost(d.ip);
    c.setCamPort(QString::number(service.port(service.scheme() == QLatin1String("https") ? 443 : 80)));
    c.setModelName(d.hardware);
    c.setCamName(!d.name.isEmpty() ? d.name : !d.hardware.isEmpty() ? d.hardware : d.ip);
    c.setLocationName(d.location);
    found.protocol = kOnvif;
    found.onvifService = service.toString();
    camerasList_.append(found);
  }
  const bool incomplete = onvifSearch_->incomplete();
  if (incomplete) logLine(QString::fromLatin1(onvif::kListIncompleteText));
  onvifSearch_.reset();
  return incomplete;
}

void SearchCamera::readOnvifProfiles() {
  onvifChooser_->read(ui_->userName->text(), ui_->password->text());
}

void SearchCamera::showOnvifProfile() {
  const std::optional<onvif::MediaProfile> p = onvifChooser_->chosenProfile();
  if (!p) return;
  // What is shown is what is stored: the stream's host and RTSP port.
  const QUrl stream(p->streamUri);
  auto& u = *ui_;
  for (QLineEdit* f : {u.camUrl, u.camUrlReadOnly}) f->setText(stream.host());
  for (QLineEdit* f : {u.camPort, u.camPortReadOnly}) f->setText(QString::number(stream.port(554)));
}

bool SearchCamera::applyOnvifChoice(DataObject& camera) {
  if (!onvifChooser_->active()) return true;  // manual entry, or a camera found by NDCP alone
  const std::optional<onvif::MediaProfile> p = onvifChooser_->chosenProfile();
  if (!p) {
    // A camera that also answered NDCP can be added the NDCP way, on its default stream.
    if (camInfoObj_.protocol.contains(kNdcp)) return true;
    openAlert(view_->window(), alertTitle(),
              tr("Read the camera's video profiles and choose one before adding the camera."));
    return false;
  }
  const QUrl stream(p->streamUri);
  camera.setCamhost(stream.host());
  camera.setCamPort(QString::number(stream.port(554)));
  camera.setStreamURL(urlWithoutCredentials(p->streamUri));
  const std::optional<onvif::MediaProfile> sub = onvifChooser_->chosenSubProfile();
  camera.setSubStreamURL(sub ? urlWithoutCredentials(sub->streamUri) : QString());
  // Kept for the camera's motion alarm, which subscribes to its ONVIF events.
  camera.setOnvifURL(urlWithoutCredentials(camInfoObj_.onvifService));
  return true;
}

}  // namespace gw
