#include "search/OnvifProfileChooser.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace gw {

OnvifProfileChooser::OnvifProfileChooser(QWidget* parent)
    : QGroupBox(tr("ONVIF stream"), parent), btnReadOnvif_(new QPushButton(tr("&Read Profiles"), this)),
      onvifProfiles_(new QComboBox(this)), onvifSubProfiles_(new QComboBox(this)), onvifStatus_(new QLabel(this)) {
  setObjectName(QStringLiteral("onvifBox"));
  setAccessibleName(tr("ONVIF stream"));
  setToolTip(tr("The camera answered ONVIF: read its video profiles and choose its main and sub streams"));
  btnReadOnvif_->setObjectName(QStringLiteral("btnReadOnvif"));
  btnReadOnvif_->setAccessibleName(tr("Read profiles"));
  btnReadOnvif_->setToolTip(
      tr("Ask the camera for its model and video profiles with the user name and password above (Alt+R)"));
  onvifProfiles_->setObjectName(QStringLiteral("onvifProfiles"));
  onvifProfiles_->setAccessibleName(tr("Main stream profile"));
  onvifProfiles_->setToolTip(tr("The camera's main stream, shown in full screen, in the one-tile layout and "
                                "recorded: the profile with the most pixels unless you choose another"));
  onvifSubProfiles_->setObjectName(QStringLiteral("onvifSubProfiles"));
  onvifSubProfiles_->setAccessibleName(tr("Sub stream profile"));
  onvifSubProfiles_->setToolTip(tr("The camera's sub stream, shown in the four- and nine-tile layouts: the "
                                   "profile with the fewest pixels unless you choose another, or none"));
  onvifStatus_->setObjectName(QStringLiteral("onvifStatus"));
  onvifStatus_->setAccessibleName(tr("ONVIF status"));
  onvifStatus_->setToolTip(tr("What the camera answered"));
  onvifStatus_->setTextFormat(Qt::PlainText);  // camera text is never markup
  onvifStatus_->setWordWrap(true);
  auto* profileLabel = new QLabel(tr("Mai&n stream:"), this);
  profileLabel->setBuddy(onvifProfiles_);
  auto* subLabel = new QLabel(tr("Sub str&eam:"), this);
  subLabel->setBuddy(onvifSubProfiles_);
  auto* layout = new QGridLayout(this);
  layout->addWidget(btnReadOnvif_, 0, 0);
  layout->addWidget(onvifStatus_, 0, 1);
  layout->addWidget(profileLabel, 1, 0);
  layout->addWidget(onvifProfiles_, 1, 1);
  layout->addWidget(subLabel, 2, 0);
  layout->addWidget(onvifSubProfiles_, 2, 1);
  connect(btnReadOnvif_, &QPushButton::clicked, this, &OnvifProfileChooser::readButtonPressed);
  connect(onvifProfiles_, &QComboBox::activated, this, &OnvifProfileChooser::profileChosen);
  connect(onvifSubProfiles_, &QComboBox::activated, this, &OnvifProfileChooser::profileChosen);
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

std::pair<int, int> OnvifProfileChooser::mainAndSub(const QList<onvif::MediaProfile>& profiles) {
  const auto pixels = [&](int i) { return qint64(std::max(0, profiles[i].width)) * std::max(0, profiles[i].height); };
  int main = -1;
  for (int i = 0; i < profiles.size(); ++i)
    if (!profiles[i].streamUri.isEmpty() && (main < 0 || pixels(i) > pixels(main))) main = i;
  int sub = -1;
  for (int i = 0; i < profiles.size(); ++i)
    if (i != main && !profiles[i].streamUri.isEmpty() && (sub < 0 || pixels(i) < pixels(sub))) sub = i;
  return {main, sub};
}

void OnvifProfileChooser::clearProfiles() {
  onvifProfiles_->clear();
  onvifProfiles_->setEnabled(false);
  onvifSubProfiles_->clear();
  onvifSubProfiles_->setEnabled(false);
}

void OnvifProfileChooser::reset(const QString& service) {
  delete reader_.data();
  service_ = service;
  reading_.reset();
  clearProfiles();
  btnReadOnvif_->setEnabled(true);
  onvifStatus_->setText(tr("Type the user name and password, then read the profiles."));
  setVisible(!service.isEmpty());
}

void OnvifProfileChooser::read(const QString& userName, const QString& password) {
  if (service_.isEmpty() || reader_) return;
  reading_.reset();
  clearProfiles();
  btnReadOnvif_->setEnabled(false);
  onvifStatus_->setText(tr("Reading the camera…"));
  auto* reader = new onvif::DeviceReader(QUrl(service_), {userName, password}, this);
  reader_ = reader;
  connect(reader, &onvif::DeviceReader::finished, this, [this, reader](const onvif::CameraReading& r) {
    reader->deleteLater();
    reader_ = nullptr;  // done: a new reading may start before the old reader is gone
    btnReadOnvif_->setEnabled(true);
    reading_ = r;
    onvifSubProfiles_->addItem(tr("(no sub stream)"), -1);
    for (int i = 0; i < r.profiles.size(); ++i) {
      onvifProfiles_->addItem(profileText(r.profiles[i]), i);
      onvifSubProfiles_->addItem(profileText(r.profiles[i]), i);
    }
    const auto [main, sub] = mainAndSub(r.profiles);
    onvifProfiles_->setCurrentIndex(std::max(0, main));
    onvifSubProfiles_->setCurrentIndex(sub + 1);  // item 0 is "no sub stream"
    onvifProfiles_->setEnabled(!r.profiles.isEmpty());
    onvifSubProfiles_->setEnabled(!r.profiles.isEmpty());
    onvifStatus_->setText(QStringLiteral("%1 %2 %3").arg(r.information.manufacturer, r.information.model,
                                                       r.information.firmwareVersion).simplified());
    emit readingFinished(r);
  });
  connect(reader, &onvif::DeviceReader::failed, this, [this, reader](const QString& message) {
    reader->deleteLater();
    reader_ = nullptr;
    btnReadOnvif_->setEnabled(true);
    onvifStatus_->setText(message);
    emit failed(message);
  });
  reader->start();
}

std::optional<onvif::MediaProfile> OnvifProfileChooser::profileOf(const QComboBox* box) const {
  if (!reading_ || box->currentIndex() < 0) return std::nullopt;
  const int index = box->currentData().toInt();
  if (index < 0 || index >= reading_->profiles.size() || reading_->profiles[index].streamUri.isEmpty())
    return std::nullopt;
  return reading_->profiles[index];
}

std::optional<onvif::MediaProfile> OnvifProfileChooser::chosenProfile() const { return profileOf(onvifProfiles_); }

std::optional<onvif::MediaProfile> OnvifProfileChooser::chosenSubProfile() const {
  std::optional<onvif::MediaProfile> sub = profileOf(onvifSubProfiles_);
  const std::optional<onvif::MediaProfile> main = chosenProfile();
  if (sub && main && sub->streamUri == main->streamUri) return std::nullopt;  // one stream, not two
  return sub;
}

}  // namespace gw
