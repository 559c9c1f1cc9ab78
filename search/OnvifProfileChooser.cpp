/*
 * Takes one camera at a time from its service address to a chosen stream. The reset method sets
 * the address and drops what belonged to the camera before; read then starts a reader that answers
 * later through one of two signals, and chosenProfile turns the list's current entry back into a
 * profile. A null reader_ means that no reading is under way, and an empty reading_ means that
 * there is nothing to choose from. The read button only emits a signal, so whoever listens must
 * call read with the user name and password.
 */
#include "search/OnvifProfileChooser.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace gw {

OnvifProfileChooser::OnvifProfileChooser(QWidget* parent)
    : QGroupBox(tr("ONVIF stream"), parent), btnReadOnvif_(new QPushButton(tr("&Read Profiles"), this)),
      onvifProfiles_(new QComboBox(this)), onvifStatus_(new QLabel(this)) {
  setObjectName(QStringLiteral("onvifBox"));
  setAccessibleName(tr("ONVIF stream"));
  setToolTip(tr("The camera answered ONVIF: read its video profiles and choose the stream to add"));
  btnReadOnvif_->setObjectName(QStringLiteral("btnReadOnvif"));
  btnReadOnvif_->setAccessibleName(tr("Read profiles"));
  btnReadOnvif_->setToolTip(
      tr("Ask the camera for its model and video profiles with the user name and password above (Alt+R)"));
  onvifProfiles_->setObjectName(QStringLiteral("onvifProfiles"));
  onvifProfiles_->setAccessibleName(tr("Video profile"));
  onvifProfiles_->setToolTip(tr("The stream to add: the camera's main or sub stream, with its size and codec"));
  onvifStatus_->setObjectName(QStringLiteral("onvifStatus"));
  onvifStatus_->setAccessibleName(tr("ONVIF status"));
  onvifStatus_->setToolTip(tr("What the camera answered"));
  onvifStatus_->setTextFormat(Qt::PlainText);  // camera text is never markup
  onvifStatus_->setWordWrap(true);
  auto* profileLabel = new QLabel(tr("Profi&le:"), this);
  profileLabel->setBuddy(onvifProfiles_);
  auto* layout = new QGridLayout(this);
  layout->addWidget(btnReadOnvif_, 0, 0);
  layout->addWidget(onvifStatus_, 0, 1);
  layout->addWidget(profileLabel, 1, 0);
  layout->addWidget(onvifProfiles_, 1, 1);
  connect(btnReadOnvif_, &QPushButton::clicked, this, &OnvifProfileChooser::readButtonPressed);
  // The activated signal comes only from a choice by the user, so filling or clearing the list in
  // code does not emit profileChosen.
  connect(onvifProfiles_, &QComboBox::activated, this, &OnvifProfileChooser::profileChosen);
  reset({});
}

QString OnvifProfileChooser::profileText(const onvif::MediaProfile& p) {
  QString text = p.name.isEmpty() ? p.token : p.name;
  // A size is shown only when both numbers are positive: 640 by 0 leaves the name and codec alone.
  if (p.width > 0 && p.height > 0) text += QStringLiteral(": %1 \u00D7 %2").arg(p.width).arg(p.height);
  if (!p.encoding.isEmpty()) text += QLatin1Char(' ') + p.encoding;
  if (p.streamUri.isEmpty()) text += tr(" (no stream address)");
  return text;
}

void OnvifProfileChooser::reset(const QString& service) {
  // Deleting the reader also cuts its connections, so a late answer from the previous camera
  // cannot fill the box for the new one. The QPointer turns null by itself, and deleting null does
  // nothing.
  delete reader_.data();
  service_ = service;
  reading_.reset();
  onvifProfiles_->clear();
  onvifProfiles_->setEnabled(false);
  btnReadOnvif_->setEnabled(true);
  onvifStatus_->setText(tr("Type the user name and password, then read the profiles."));
  setVisible(!service.isEmpty());
}

void OnvifProfileChooser::read(const QString& userName, const QString& password) {
  // A second call during a reading is ignored; it does not restart with the new password.
  if (service_.isEmpty() || reader_) return;
  reading_.reset();
  onvifProfiles_->clear();
  onvifProfiles_->setEnabled(false);
  btnReadOnvif_->setEnabled(false);
  onvifStatus_->setText(tr("Reading the camera…"));
  auto* reader = new onvif::DeviceReader(QUrl(service_), {userName, password}, this);
  reader_ = reader;
  connect(reader, &onvif::DeviceReader::finished, this, [this, reader](const onvif::CameraReading& r) {
    reader->deleteLater();
    reader_ = nullptr;  // done: a new reading may start before the old reader is gone
    btnReadOnvif_->setEnabled(true);
    reading_ = r;
    // Each entry carries its index in r.profiles as item data, which chosenProfile reads back.
    for (int i = 0; i < r.profiles.size(); ++i) onvifProfiles_->addItem(profileText(r.profiles[i]), i);
    onvifProfiles_->setEnabled(!r.profiles.isEmpty());
    // An empty field would leave a double space, which simplified() removes: "A", "" and "2" give
    // "A 2". Passing all three to one arg call keeps a "%2" inside the camera's text from being
    // replaced.
    onvifStatus_->setText(QStringLiteral("%1 %2 %3").arg(r.information.manufacturer, r.information.model,
                                                       r.information.firmwareVersion).simplified());
    emit readingFinished(r);
  });
  connect(reader, &onvif::DeviceReader::failed, this, [this, reader](const QString& message) {
    reader->deleteLater();
    // The list stays empty and disabled after a failure because read cleared both it and reading_
    // at the start.
    reader_ = nullptr;
    btnReadOnvif_->setEnabled(true);
    onvifStatus_->setText(message);
    emit failed(message);
  });
  reader->start();
}

std::optional<onvif::MediaProfile> OnvifProfileChooser::chosenProfile() const {
  // An empty list has the current index -1.
  if (!reading_ || onvifProfiles_->currentIndex() < 0) return std::nullopt;
  const int index = onvifProfiles_->currentData().toInt();
  if (index < 0 || index >= reading_->profiles.size() || reading_->profiles[index].streamUri.isEmpty())
    return std::nullopt;
  return reading_->profiles[index];
}

}  // namespace gw
