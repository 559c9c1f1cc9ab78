#include "cameralist/panels/TableSource.h"

#include "cameralist/panels/StreamAddressField.h"
#include "platform/DiagnosticLog.h"
#include "platform/DisplayText.h"
#include "search/Alert.h"
#include "settings/Common.h"
#include "settings/HostName.h"
#include "ui_TableSource.h"

#include <QDesktopServices>
#include <QUrl>

namespace gw {

namespace {
constexpr int kLastSlot = 36;
constexpr int kLastFullSlot = 12;  // slots above keep only name, host, port, user name, password
}  // namespace

TableSource::TableSource() = default;
TableSource::~TableSource() { delete view_.data(); }

QWidget* TableSource::view() {
  if (!view_) {
    view_ = new QWidget();
    ui_ = std::make_unique<Ui::TableSource>();
    ui_->setupUi(view_.data());
    auto& u = *ui_;
    for (int slot = 0; slot <= kLastSlot; ++slot) {
      QString text = QString::number(slot);
      if (slot == 0 || slot > 9) text += tr(" (not on the wall)");
      u.displayLocation->addItem(text);
    }
    connect(u.btnAdd, &QPushButton::clicked, this, &TableSource::addButtonPressed);
    connect(u.btnSave, &QPushButton::clicked, this, &TableSource::saveButtonPressed);
    connect(u.btnDelete, &QPushButton::clicked, this, &TableSource::deleteButtonPressed);
    connect(u.btnConfig, &QPushButton::clicked, this, &TableSource::configButtonPressed);
    connect(u.camerasList, &QListWidget::itemSelectionChanged, this, &TableSource::tableViewSelectionDidChange);
    awakeFromNib();
  }
  return view_.data();
}

const Ui::TableSource& TableSource::ui() {
  view();
  return *ui_;
}

void TableSource::awakeFromNib() {
  logLine(QStringLiteral("awake from nib is called_TableSource"));
  if (!cameraNamesMade_) setCamLists();
  setCamObjects();
  reloadTable();
  ui_->displayLocation->setCurrentIndex(0);
}

void TableSource::reloadTable() {
  if (!ui_) return;
  QListWidget* t = ui_->camerasList;
  const int keep = selectedRow();
  const QSignalBlocker quiet(t);
  t->clear();
  // Names may come from a camera: shown without control or direction-override characters.
  for (int row = 0; row < numberOfRowsInTableView(); ++row) t->addItem(displayText(objectValueForTableColumn(row)));
  if (keep >= 0 && keep < t->count()) t->setCurrentRow(keep);
}

QString TableSource::objectValueForTableColumn(int row) const {
  return row >= 0 && row < cameraNames_.size() ? cameraNames_[row] : QString();
}

int TableSource::selectedRow() const {
  if (!ui_) return -1;
  const QList<QListWidgetItem*> selected = ui_->camerasList->selectedItems();
  if (selected.isEmpty()) return -1;
  const int row = ui_->camerasList->row(selected.first());
  return row < camObjects_.size() ? row : -1;
}

int TableSource::chosenPosition() const { return ui_->displayLocation->currentIndex(); }

void TableSource::tableViewSelectionDidChange() {
  const int row = selectedRow();
  logf("Row:%d", row);
  if (row < 0) return;
  const DataObject& d = camObjects_[row];
  auto& u = *ui_;
  u.camName->setText(d.camName());
  u.camUrl->setText(d.camhost());
  u.camPort->setText(d.camPort());
  u.userName->setText(d.camUserName());
  u.password->setText(d.camPassword());
  u.confirmPassword->setText(d.camPassword());
  u.streamUrl->setText(inStoredRange(d.displayPosition()) ? Common::getStreamURLForCamIndex(d.displayPosition())
                                                          : QString());
  u.displayLocation->setCurrentIndex(d.displayPosition() <= kLastSlot ? d.displayPosition() : -1);
}

// ---- actions ----

// Add and Save store the host field only when it is a host name or an IP address.
static bool hostAccepted(QWidget* w, const QString& host) {
  if (isHostNameOrAddress(host)) return true;
  openAlert(w, alertTitle(), hostFieldRefusal());
  return false;
}

// The first two checks of both Add and Save, in their order, each with its alert.
bool TableSource::fieldsFilledAndPasswordsMatch() {
  auto& u = *ui_;
  QWidget* w = view_->window();
  if (checkEmptyFields()) {
    openAlert(w, alertTitle(), QStringLiteral("Please fill the all fields."));
    return false;
  }
  if (u.password->text() != u.confirmPassword->text()) {
    openAlert(w, alertTitle(), QStringLiteral("Passwords not match. Please enter the passwords again"));
    return false;
  }
  return acceptStreamAddress(w, u.streamUrl->text());
}

void TableSource::addButtonPressed() {
  auto& u = *ui_;
  QWidget* w = view_->window();
  if (!fieldsFilledAndPasswordsMatch() || !hostAccepted(w, u.camUrl->text())) return;
  if (isAlreadyExists()) {
    openAlert(w, alertTitle(), QStringLiteral("Camera name already exists."));
    return;
  }
  if (!isLocationFree()) {
    openAlert(w, alertTitle(), QStringLiteral("This position already used by another camera."));
    return;
  }
  const int position = chosenPosition();
  saveSettings(u.camName->text(), u.camUrl->text(), u.camPort->text(), u.userName->text(), u.password->text(),
               position);
  saveStreamAddress(position);
  addDataObject(u.camName->text(), u.camUrl->text(), u.camPort->text(), u.userName->text(), u.password->text(),
                position);
  cameraNames_.append(u.camName->text());
  reloadTable();
}

void TableSource::saveButtonPressed() {
  auto& u = *ui_;
  QWidget* w = view_->window();
  if (!fieldsFilledAndPasswordsMatch() || !hostAccepted(w, u.camUrl->text())) return;
  const int position = chosenPosition();
  if (position == -1) return;
  const int selected = selectedRow();
  for (int row = 0; row < cameraNames_.size(); ++row) {
    if (row != selected && cameraNames_[row] == u.camName->text()) {
      openAlert(w, alertTitle(), QStringLiteral("Camera name already exists."));
      return;
    }
  }
  for (int row = 0; row < camObjects_.size(); ++row) {
    if (row != selected && camObjects_[row].displayPosition() == position) {
      openAlert(w, alertTitle(), QStringLiteral("This position already used by another camera."));
      return;
    }
  }
  saveSettings(u.camName->text(), u.camUrl->text(), u.camPort->text(), u.userName->text(), u.password->text(),
               position);
  saveStreamAddress(position);
  updateCamObject();
}

void TableSource::updateCamObject() {
  const int row = selectedRow();
  if (row < 0) return;
  auto& u = *ui_;
  DataObject& d = camObjects_[row];
  d.setCamName(u.camName->text());
  d.setCamhost(u.camUrl->text());
  d.setCamPort(u.camPort->text());
  d.setCamUserName(u.userName->text());
  d.setCamPassword(u.confirmPassword->text());
  const int position = chosenPosition();
  if (d.displayPosition() != position) emptySlot(d.displayPosition());
  d.setDisplayPosition(position);
  cameraNames_[row] = d.camName();
  reloadTable();
}

void TableSource::deleteButtonPressed() {
  const int row = selectedRow();
  if (row < 0) {
    openAlert(view_->window(), alertTitle(), QStringLiteral("Please select camera for deletion"));
    return;
  }
  emptySlot(camObjects_[row].displayPosition());
  camObjects_.removeAt(row);
  cameraNames_.removeAt(row);
  {
    const QSignalBlocker quiet(ui_->camerasList);
    ui_->camerasList->clearSelection();
  }
  reloadTable();
  setFieldsEmpty();
}

void TableSource::configButtonPressed() {
  auto& u = *ui_;
  if (u.camUrl->text().isEmpty()) {
    openAlert(view_->window(), QStringLiteral("Error!"), QStringLiteral("Error!"),
              QStringLiteral("Please select a camera to config"));
    return;
  }
  const QString address = QStringLiteral("http://") + u.camUrl->text() + QLatin1Char(':') + u.camPort->text();
  logLine(address);
  logLine(QDesktopServices::openUrl(QUrl(address)) ? QStringLiteral("Opened successfully.")
                                                   : QStringLiteral("Failed to open URL."));
}

// ---- checks and fields ----

bool TableSource::checkEmptyFields() const {
  auto& u = *ui_;
  for (const QLineEdit* f : {u.camName, u.camUrl, u.camPort, u.userName, u.password, u.confirmPassword})
    if (f->text().isEmpty()) return true;
  return false;
}

bool TableSource::isAlreadyExists() const { return cameraNames_.contains(ui_->camName->text()); }

bool TableSource::isLocationFree() const {
  const int position = chosenPosition();
  if (position == -1) return true;
  return std::none_of(camObjects_.cbegin(), camObjects_.cend(),
                      [&](const DataObject& d) { return d.displayPosition() == position; });
}

void TableSource::setFieldsEmpty() {
  auto& u = *ui_;
  for (QLineEdit* f : {u.camName, u.camUrl, u.camPort, u.userName, u.password, u.confirmPassword, u.streamUrl})
    f->clear();
  u.displayLocation->setCurrentIndex(0);
}

// ---- the settings store ----

void TableSource::saveSettings(const QString& name, const QString& host, const QString& port,
                               const QString& userName, const QString& password, int index) {
  if (!inStoredRange(index)) return;
  Common::setNameForCamIndex(index, name);
  Common::setURLFoeCamIndex(index, host);
  Common::setPortForCamIndex(index, port);
  Common::setUserNameForCamIndex(index, userName);
  Common::setPasswordForCamIndex(index, password);
}

void TableSource::saveSettingsEx(const QString& name, const QString& host, const QString& port,
                                 const QString& locName, const QString& modelName, const QString& macAddressName,
                                 const QString& camImageName, const QString& userName, const QString& password,
                                 int index) {
  if (!inStoredRange(index)) return;
  saveSettings(name, host, port, userName, password, index);
  if (index > kLastFullSlot) return;
  Common::setLocNameForCamIndex(index, locName);
  Common::setModelNameForCamIndex(index, modelName);
  Common::setMacAddressForCamIndex(index, macAddressName);
  Common::setImageNameForCamIndex(index, camImageName);
}

void TableSource::emptySlot(int index) {
  saveSettings({}, {}, {}, {}, {}, index);
  if (inStoredRange(index)) Common::setStreamURLForCamIndex(index, {});
}

// The stream address goes with the camera: stored in its slot beside the other fields.
void TableSource::saveStreamAddress(int index) {
  if (inStoredRange(index)) Common::setStreamURLForCamIndex(index, ui_->streamUrl->text().trimmed());
}

void TableSource::setCamObjects() {
  for (int slot = 0; slot <= kLastSlot; ++slot) {
    const QString name = Common::getNameCamForIndex(slot);
    if (name.isEmpty()) continue;
    addDataObject(name, Common::getURLForCamIndex(slot), Common::getPortForCamIndex(slot),
                  Common::getUserNameForCamIndex(slot), Common::getPasswordForCamIndex(slot), slot);
  }
}

void TableSource::setCamObjectsEx() {
  for (int slot = 0; slot <= kLastFullSlot; ++slot) {
    const QString name = Common::getNameCamForIndex(slot);
    if (name.isEmpty()) continue;
    addDataObjectEx(name, Common::getURLForCamIndex(slot), Common::getPortForCamIndex(slot),
                    Common::getLocNameForCamIndex(slot), Common::getModelNameForCamIndex(slot),
                    Common::getMacAddressForCamIndex(slot), Common::getImageNameForCamIndex(slot),
                    Common::getUserNameForCamIndex(slot), Common::getPasswordForCamIndex(slot), slot);
  }
}

void TableSource::setCamLists() {
  cameraNamesMade_ = true;
  for (int slot = 0; slot <= kLastSlot; ++slot) {
    const QString name = Common::getNameCamForIndex(slot);
    if (!name.isEmpty()) cameraNames_.append(name);
  }
}

void TableSource::addDataObject(const QString& name, const QString& host, const QString& port,
                                const QString& userName, const QString& password, int location) {
  addDataObjectEx(name, host, port, {}, {}, {}, {}, userName, password, location);
}

void TableSource::addDataObjectEx(const QString& name, const QString& host, const QString& port,
                                  const QString& locName, const QString& modelName, const QString& macAddressName,
                                  const QString& camImageName, const QString& userName, const QString& password,
                                  int location) {
  if (name.isEmpty()) return;
  DataObject d;
  d.setCamName(name);
  d.setCamhost(host);
  d.setCamPort(port);
  d.setLocationName(locName);
  d.setModelName(modelName);
  d.setMacaddr(macAddressName);
  d.setImageName(camImageName);
  d.setCamUserName(userName);
  d.setCamPassword(password);
  d.setDisplayPosition(location);
  camObjects_.append(d);
}

}  // namespace gw
