/*
 * Builds the form for one camera's motion settings and carries its values between the widgets and
 * a camera record. A change in the widgets stays there until store is called, which checks the
 * ONVIF address before it writes the first value. The chosen source also decides which of the
 * other controls can be used.
 */
#include "cameralist/panels/MotionSettingsBox.h"

#include "cameralist/panels/MotionMaskEditor.h"
#include "search/Alert.h"
#include "settings/DataObject.h"
#include "settings/MotionSettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace gw {

MotionSettingsBox::MotionSettingsBox(int camera, QWidget* parent) : QGroupBox(tr("Motion alarm"), parent) {
  setObjectName(QStringLiteral("cam%1Motion").arg(camera));
  setAccessibleName(tr("Motion alarm, camera %1").arg(camera));
  auto* form = new QFormLayout(this);

  source_ = new QComboBox(this);
  source_->setObjectName(QStringLiteral("cam%1MotionSource").arg(camera));
  // The second argument is the text kept in the camera's record. load finds an item by it and
  // store writes it back, so a label can be translated or reworded without changing what is
  // stored, and the order of the items is free apart from the first, which is the fallback in
  // load.
  source_->addItem(tr("Chosen by the camera"), motionSourceChoiceText(MotionSourceChoice::Automatic));
  source_->addItem(tr("Camera's motion stream"), motionSourceChoiceText(MotionSourceChoice::Stream));
  source_->addItem(tr("ONVIF events"), motionSourceChoiceText(MotionSourceChoice::Onvif));
  source_->addItem(tr("Motion in the picture"), motionSourceChoiceText(MotionSourceChoice::Picture));
  source_->setAccessibleName(tr("Motion from, camera %1").arg(camera));
  source_->setToolTip(tr("Where the motion alarm takes motion from. Chosen by the camera: its ONVIF events when it "
                         "has an ONVIF address, its motion stream when it plays its maker's default stream, "
                         "otherwise motion found in its picture."));
  auto* sourceLabel = new QLabel(tr("Motion from:"), this);
  sourceLabel->setBuddy(source_);
  form->addRow(sourceLabel, source_);

  onvifUrl_ = new QLineEdit(this);
  onvifUrl_->setObjectName(QStringLiteral("cam%1OnvifUrl").arg(camera));
  onvifUrl_->setAccessibleName(tr("ONVIF address, camera %1").arg(camera));
  onvifUrl_->setToolTip(tr("The camera's ONVIF device service, for its motion events; the camera's user name and "
                           "password are used with it. Empty: none."));
  onvifUrl_->setPlaceholderText(QStringLiteral("http://192.168.1.20/onvif/device_service"));
  auto* onvifLabel = new QLabel(tr("ONVIF address:"), this);
  onvifLabel->setBuddy(onvifUrl_);
  form->addRow(onvifLabel, onvifUrl_);

  sensitivity_ = new QComboBox(this);
  sensitivity_->setObjectName(QStringLiteral("cam%1MotionSensitivity").arg(camera));
  sensitivity_->addItem(tr("Low"), motionSensitivityText(MotionSensitivity::Low));
  sensitivity_->addItem(tr("Medium"), motionSensitivityText(MotionSensitivity::Medium));
  sensitivity_->addItem(tr("High"), motionSensitivityText(MotionSensitivity::High));
  sensitivity_->setAccessibleName(tr("Sensitivity, camera %1").arg(camera));
  sensitivity_->setToolTip(tr("How small and how faint a moving thing in the picture may be and still raise the alarm."));
  auto* sensitivityLabel = new QLabel(tr("Sensitivity:"), this);
  sensitivityLabel->setBuddy(sensitivity_);
  form->addRow(sensitivityLabel, sensitivity_);

  mask_ = new MotionMaskEditor(this);
  mask_->setObjectName(QStringLiteral("cam%1MotionMask").arg(camera));
  mask_->setAccessibleName(tr("Areas motion in the picture ignores, camera %1").arg(camera));
  mask_->setToolTip(tr("Paint the areas to ignore (a tree in the wind, a busy road): click or drag; from the "
                       "keyboard, the arrow keys and Space."));
  clearMask_ = new QPushButton(tr("Clear the Areas"), this);
  clearMask_->setObjectName(QStringLiteral("cam%1ClearMask").arg(camera));
  clearMask_->setAccessibleName(tr("Clear the ignored areas, camera %1").arg(camera));
  clearMask_->setToolTip(tr("Watch the whole picture again."));
  // This empties only the editor; the record keeps its old mask until store runs.
  connect(clearMask_, &QPushButton::clicked, this, [this] { mask_->setMask(MotionMask{}); });
  auto* maskLabel = new QLabel(tr("Ignored areas:"), this);
  maskLabel->setBuddy(mask_);
  auto* maskColumn = new QVBoxLayout;
  // The stretch gives spare height to the mask editor, while the button below keeps its natural
  // size.
  maskColumn->addWidget(mask_, 1);
  maskColumn->addWidget(clearMask_, 0, Qt::AlignLeft);
  form->addRow(maskLabel, maskColumn);

  connect(source_, &QComboBox::currentIndexChanged, this, [this] { showPictureSettings(); });
  // The combo box already chose its first item while it was being filled, before the connection
  // existed, so the first state has to be set by hand.
  showPictureSettings();
}

// The sensitivity and the mask belong to motion in the picture, which "Chosen by the camera"
// may come to as well.
void MotionSettingsBox::showPictureSettings() {
  const auto choice = motionSourceChoiceFrom(source_->currentData().toString());
  const bool picture = choice == MotionSourceChoice::Picture || choice == MotionSourceChoice::Automatic;
  // Disabling keeps the values: a painted mask survives a switch to ONVIF events and back, and
  // store writes the sensitivity and the mask whatever the source is.
  for (QWidget* w : std::initializer_list<QWidget*>{sensitivity_, mask_, clearMask_}) w->setEnabled(picture);
}

void MotionSettingsBox::setPicture(const QImage& picture) { mask_->setPicture(picture); }

void MotionSettingsBox::load(const DataObject& camera) {
  // Going through the enum and back gives the same spelling the items were filled with. findData
  // returns -1 when nothing matches, which would leave the box with no choice and store with an
  // empty text, so the first item is taken instead.
  source_->setCurrentIndex(std::max(0, source_->findData(motionSourceChoiceText(motionSourceChoiceFrom(camera.motionSource())))));
  onvifUrl_->setText(camera.onvifURL());
  sensitivity_->setCurrentIndex(
      std::max(0, sensitivity_->findData(motionSensitivityText(motionSensitivityFrom(camera.motionSensitivity())))));
  mask_->setMask(MotionMask::fromText(camera.motionMask()));
}

// Blanks around the address are ignored, as store trims them too, but a space inside is refused.
// An address without a scheme, or with one such as ftp, fails the first check. QUrl turns the
// scheme into lower case, so HTTP typed in capitals passes. The user name check comes second, to
// give a well-formed address its own message.
QString MotionSettingsBox::onvifAddressProblem(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return QString();
  const QUrl url(t, QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty() ||
      t.contains(QLatin1Char(' ')))
    return tr("The ONVIF address must be the camera's device service, such as "
              "http://192.168.1.20/onvif/device_service.");
  if (!url.userInfo().isEmpty())
    return tr("The ONVIF address must not hold a user name or password: the camera's own are used with it.");
  return QString();
}

bool MotionSettingsBox::store(DataObject& camera, QWidget* parent) const {
  // The check comes before the setters, so a refused address cannot leave the record half changed.
  if (const QString problem = onvifAddressProblem(onvifUrl_->text()); !problem.isEmpty()) {
    openAlert(parent, alertTitle(), problem);
    return false;
  }
  camera.setMotionSource(source_->currentData().toString());
  camera.setOnvifURL(onvifUrl_->text().trimmed());
  const QString sensitivity = sensitivity_->currentData().toString();
  // Medium is what an absent value reads as: it stays absent.
  camera.setMotionSensitivity(sensitivity == motionSensitivityText(MotionSensitivity::Medium) &&
                                      camera.motionSensitivity().isEmpty()
                                  ? QString()
                                  : sensitivity);
  camera.setMotionMask(mask_->mask().text());
  return true;
}

}  // namespace gw
