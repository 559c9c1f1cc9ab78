// Motion alarms: switching a slot's motion watch on and off, per slot and for all slots.
#include "wall/CamsViewController.h"

#include "recording/MotionDetectionClient.h"
#include "settings/Common.h"
#include "settings/Utils.h"
#include "ui_CamViewScreen.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QMessageBox>
#include <QNetworkAccessManager>

namespace gw {

void CamsViewController::wireAlarmActions() {
  auto& u = *ui_;
  network_ = new QNetworkAccessManager(this);
  connect(u.enableAlarmMenu, &QAction::triggered, this, &CamsViewController::enableAlarm);
  connect(u.disableAlarmMenu, &QAction::triggered, this, &CamsViewController::disableAlarm);
  connect(u.enableAlarmAllMenu, &QAction::triggered, this, &CamsViewController::enableAlarmAll);
  connect(u.disableAlarmAllMenu, &QAction::triggered, this, &CamsViewController::disableAlarmAll);
  // The alarm button switches the selected slot's alarm on, or off when it is on.
  connect(u.btnAlarm, &QPushButton::clicked, this, [this] {
    CameraDescriptor* d = selectedDescriptor();
    if (d && d->camera() && d->camera()->isAlarmCam())
      disableAlarm();
    else
      enableAlarm();
  });
}

void CamsViewController::enableAlarmCamByIndex(int n) {
  CameraDescriptor* d = descriptor(n);
  if (!d || !d->camera()) return;
  d->camera()->setIsAlarmCam(true);
  disableAlarmMenu();
  if (!d->mdClient()) {
    if (!network_) network_ = new QNetworkAccessManager(this);
    d->setMdClient(std::make_shared<MotionDetectionClient>(network_, scheduler_));
  }
  std::shared_ptr<MotionDetectionClient> client = d->mdClient();
  client->setIndex(n);
  client->setController(this);
  // The address carries the password: the stream opens once the keyring has answered for it.
  Common::whenPasswordKnown(n, client.get(), [n, d, raw = client.get()] {
    if (!d->camera() || !d->camera()->isAlarmCam() || d->mdClient().get() != raw) return;  // switched off meanwhile
    raw->setHostName(Utils::getHttpFormat(Common::getURLForCamIndex(n), Common::getPortForCamIndex(n),
                                          Common::getUserNameForCamIndex(n), Common::getPasswordForCamIndex(n)));
    raw->ConnectToServer();
  });
}

// The client says so once per loss (until a stream stays up again): a camera that reboots
// every minute does not bury the user in messages.
void CamsViewController::alarmStreamLost(int n) {
  const QString product = Common::getProductName().value_or(QString());
  auto* box = new QMessageBox(QMessageBox::Warning, product, tr("Motion alarm of camera %1 interrupted").arg(n),
                              QMessageBox::Ok, window_.get());
  box->setTextFormat(Qt::PlainText);  // the camera's name is the user's text, not markup
  box->setInformativeText(tr("The camera \u201c%1\u201d stopped sending its motion events. %2 reconnects by "
                             "itself; until then, motion on this camera starts no recording.")
                              .arg(Common::getNameCamForIndex(n), product));
  box->setAccessibleName(tr("Motion alarm interrupted"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

void CamsViewController::disableAlarmCamByIndex(int n) {
  CameraDescriptor* d = descriptor(n);
  if (!d) return;
  if (d->camera()) d->camera()->setIsAlarmCam(false);
  if (d->mdClient()) d->mdClient()->close();
  enableAlarmMenu();
}

void CamsViewController::enableAlarmAll() {
  for (int n = 1; n <= 9; ++n) enableAlarmCamByIndex(n);
}

void CamsViewController::disableAlarmAll() {
  for (int n = 1; n <= 9; ++n) disableAlarmCamByIndex(n);
}

}  // namespace gw
