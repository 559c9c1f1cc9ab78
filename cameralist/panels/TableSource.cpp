#include "cameralist/panels/TableSource.h"

#include "cameralist/panels/DeleteQuestion.h"
#include "settings/StreamAddressCheck.h"
#include "platform/DiagnosticLog.h"
#include "platform/DisplayText.h"
#include "search/Alert.h"
#include "search/FieldRefusal.h"
#include "settings/CameraStore.h"
#include "settings/HostName.h"
#include "settings/WallSlots.h"
#include "ui_TableSource.h"

#include <QDesktopServices>
#include <QUrl>

namespace gw {

TableSource::TableSource() = default;
// view_ becomes null when a parent has already deleted the widget, and deleting null does nothing,
// so the controls are destroyed once in either case.
TableSource::~TableSource() { delete view_.data(); }

QWidget* TableSource::view() {
  if (!view_) {
    view_ = new QWidget();
    ui_ = std::make_unique<Ui::TableSource>();
    ui_->setupUi(view_.data());
    auto& u = *ui_;
    for (int slot = CameraStore::kFirstSlot; slot <= CameraStore::kLastSlot; ++slot) {
      QString text = QString::number(slot);
      if (slot == 0 || slot > kWallSlots) text += tr(" (not on the wall)");
      u.displayLocation->addItem(text);
    }
    connect(u.btnAdd, &QPushButton::clicked, this, &TableSource::addButtonPressed);
    connect(u.btnSave, &QPushButton::clicked, this, &TableSource::saveButtonPressed);
    connect(u.btnDelete, &QPushButton::clicked, this, &TableSource::deleteButtonPressed);
    connect(u.btnConfig, &QPushButton::clicked, this, &TableSource::configButtonPressed);
    connect(u.camerasList, &QListWidget::itemSelectionChanged, this, &TableSource::tableViewSelectionDidChange);
    awakeFromNib();
    // Cameras the camera list or the settings panel adds, changes or removes are listed here too.
    const CameraStoreEvents* store = &CameraStore::events();
    connect(store, &CameraStoreEvents::slotWritten, this, [this](int slot) { takeStoredCameras({slot}); });
    connect(store, &CameraStoreEvents::cameraMoved, this, [this](int from, int to) { takeStoredCameras({from, to}); });
  }
  return view_.data();
}

const Ui::TableSource& TableSource::ui() {
  // Called for its side effect: it builds the controls if needed, so that ui_ can be dereferenced.
  view();
  return *ui_;
}

void TableSource::awakeFromNib() {
  logLine(QStringLiteral("awake from nib is called_TableSource"));
  setCamObjects();
  reloadTable();
  ui_->displayLocation->setCurrentIndex(0);
}

void TableSource::takeStoredCameras(std::initializer_list<int> written) {
  if (writing_ || !ui_) return;
  const int selected = selectedRow();
  const int selectedSlot = selected >= 0 ? camObjects_[selected].displayPosition() : -1;
  for (int slot : written) {
    camObjects_.removeIf([slot](const DataObject& d) { return d.displayPosition() == slot; });
    const DataObject stored = CameraStore::load(slot);
    if (stored.camName().isEmpty()) continue;
    // In slot order among the stored ones; cameras listed without a position stay at the end.
    const auto at = std::find_if(camObjects_.cbegin(), camObjects_.cend(), [slot](const DataObject& d) {
      return d.displayPosition() > slot || !CameraStore::holdsSlot(d.displayPosition());
    });
    camObjects_.insert(at - camObjects_.cbegin(), stored);
  }
  QListWidget* t = ui_->camerasList;
  const QSignalBlocker quiet(t);  // the fields keep what the user may be typing
  t->clearSelection();
  reloadTable();
  for (int row = 0; row < camObjects_.size(); ++row)
    if (selectedSlot >= 0 && camObjects_[row].displayPosition() == selectedSlot) t->setCurrentRow(row);
}

void TableSource::reloadTable() {
  if (!ui_) return;
  QListWidget* t = ui_->camerasList;
  const int keep = selectedRow();
  // Clearing the list and selecting the row again would otherwise run tableViewSelectionDidChange
  // and overwrite what the user has typed. The selected row is read before this, while it still
  // exists.
  const QSignalBlocker quiet(t);
  t->clear();
  // Names may come from a camera: shown without control or direction-override characters.
  for (int row = 0; row < numberOfRowsInTableView(); ++row) t->addItem(displayText(objectValueForTableColumn(row)));
  if (keep >= 0 && keep < t->count()) t->setCurrentRow(keep);
}

QString TableSource::objectValueForTableColumn(int row) const {
  return row >= 0 && row < camObjects_.size() ? camObjects_[row].camName() : QString();
}

QStringList TableSource::cameraNames() const {
  QStringList names;
  for (const DataObject& d : camObjects_) names.append(d.camName());
  return names;
}

// Gives -1 without controls, without a selection, or for a row that has no record. Callers index
// camObjects_ with any other result unchecked.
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
  u.streamUrl->setText(d.streamURL());
  u.subStreamUrl->setText(d.subStreamURL());
  u.displayLocation->setCurrentIndex(CameraStore::holdsSlot(d.displayPosition()) ? d.displayPosition() : -1);
}

// ---- actions ----

// The first checks of both Add and Save, in their order: what is missing, the password's
// confirmation, the stream addresses (main, then sub) and the host. The alert names the field
// and gives it the focus.
bool TableSource::fieldsFilledAndPasswordsMatch() {
  auto& u = *ui_;
  // Credentials typed into an address are checked and stored in their own fields (the main
  // stream's last, so that they win: both streams are opened with one log-in).
  for (QLineEdit* address : {u.subStreamUrl, u.streamUrl})
    moveCredentialsToFields(address, u.userName, {u.password, u.confirmPassword});
  QString why;
  QLineEdit* field = nullptr;
  if (u.camName->text().trimmed().isEmpty()) {
    why = cameraNameMissing();
    field = u.camName;
  } else if (u.camUrl->text().isEmpty()) {
    why = tr("Please enter the camera's host name or IP address.");
    field = u.camUrl;
  } else if (u.camPort->text().trimmed().isEmpty() && u.streamUrl->text().trimmed().isEmpty()) {
    why = httpPortMissing();  // a camera with a stream address of its own may do without
    field = u.camPort;
  } else if ((field = credentialsRefusal(u.userName, u.password, why))) {
  } else if (u.password->text() != u.confirmPassword->text()) {
    why = tr("Passwords not match. Please enter the passwords again");
    field = u.confirmPassword;
  } else if (!(why = streamAddressProblem(u.streamUrl->text())).isEmpty()) {
    field = u.streamUrl;
  } else if (!(why = streamAddressProblem(u.subStreamUrl->text(), StreamField::Sub)).isEmpty()) {
    field = u.subStreamUrl;
  } else if (!isHostNameOrAddress(u.camUrl->text())) {
    why = hostFieldRefusal();
    field = u.camUrl;
  }
  if (!field) return true;
  refuseField(field, why);
  return false;
}

void TableSource::addButtonPressed() {
  auto& u = *ui_;
  if (!fieldsFilledAndPasswordsMatch()) return;
  if (isAlreadyExists()) {
    refuseField(u.camName, tr("Camera name already exists."));
    return;
  }
  if (!isLocationFree()) {
    refuseField(u.displayLocation, tr("This position already used by another camera."));
    return;
  }
  // A new camera: nothing of an earlier one in the slot (its picture, model) stays with it.
  const DataObject camera = withFields(DataObject());
  writing_ = true;
  CameraStore::save(camera.displayPosition(), camera);  // no position chosen: listed, not stored
  writing_ = false;
  camObjects_.append(camera);
  reloadTable();
}

void TableSource::saveButtonPressed() {
  auto& u = *ui_;
  if (!fieldsFilledAndPasswordsMatch()) return;
  const int position = chosenPosition();
  if (position == -1) return;
  const int selected = selectedRow();
  for (int row = 0; row < camObjects_.size(); ++row) {
    if (row != selected && camObjects_[row].camName() == u.camName->text()) {
      refuseField(u.camName, tr("Camera name already exists."));
      return;
    }
  }
  for (int row = 0; row < camObjects_.size(); ++row) {
    if (row != selected && camObjects_[row].displayPosition() == position) {
      refuseField(u.displayLocation, tr("This position already used by another camera."));
      return;
    }
  }
  // The selected camera keeps what the fields do not show (model, picture, …) and takes them
  // along when it moves; without a selection the chosen slot keeps its own.
  if (selected < 0) {
    CameraStore::save(position, withFields(CameraStore::load(position)));  // listed here too, if new
    return;
  }
  const DataObject camera = withFields(camObjects_[selected]);
  writing_ = true;
  CameraStore::move(camObjects_[selected].displayPosition(), position, camera);  // the old slot is emptied
  writing_ = false;
  camObjects_[selected] = camera;
  reloadTable();
}

DataObject TableSource::withFields(DataObject camera) const {
  auto& u = *ui_;
  camera.setCamName(u.camName->text());
  camera.setCamhost(u.camUrl->text());
  camera.setCamPort(u.camPort->text());
  camera.setCamUserName(u.userName->text());
  camera.setCamPassword(u.confirmPassword->text());  // equal to the password field by now
  camera.setStreamURL(u.streamUrl->text().trimmed());
  camera.setSubStreamURL(u.subStreamUrl->text().trimmed());
  camera.setDisplayPosition(chosenPosition());
  return camera;
}

void TableSource::deleteButtonPressed() {
  const int row = selectedRow();
  if (row < 0) {
    openAlert(view_->window(), alertTitle(), tr("Please select camera for deletion"));
    return;
  }
  const DataObject camera = camObjects_[row];
  askToDeleteCamera(view_->window(), camera, [this, camera] { deleteCamera(camera); });
}

// The row that still holds `camera` (the table may have changed while the question was open).
void TableSource::deleteCamera(const DataObject& camera) {
  const qsizetype row = camObjects_.indexOf(camera);
  if (row < 0) return;
  writing_ = true;
  CameraStore::clear(camera.displayPosition());
  writing_ = false;
  camObjects_.removeAt(row);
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
    openAlert(view_->window(), tr("Error!"), tr("Error!"),
              tr("Please select a camera to config"));
    return;
  }
  const QString address = QStringLiteral("http://") + u.camUrl->text() + QLatin1Char(':') + u.camPort->text();
  logLine(address);
  logLine(QDesktopServices::openUrl(QUrl(address)) ? QStringLiteral("Opened successfully.")
                                                   : QStringLiteral("Failed to open URL."));
}

// ---- checks and fields ----

bool TableSource::isAlreadyExists() const { return cameraNames().contains(ui_->camName->text()); }

bool TableSource::isLocationFree() const {
  const int position = chosenPosition();
  // No chosen position cannot collide with another camera, so Add goes on and lists the camera
  // without storing it.
  if (position == -1) return true;
  return std::none_of(camObjects_.cbegin(), camObjects_.cend(),
                      [&](const DataObject& d) { return d.displayPosition() == position; });
}

void TableSource::setFieldsEmpty() {
  auto& u = *ui_;
  for (QLineEdit* f : {u.camName, u.camUrl, u.camPort, u.userName, u.password, u.confirmPassword, u.streamUrl,
                     u.subStreamUrl})
    f->clear();
  u.displayLocation->setCurrentIndex(0);
}

// Replaces the whole list, so a camera that was listed without being stored disappears from it.
void TableSource::setCamObjects() { camObjects_ = CameraStore::loadCameras(); }

}  // namespace gw
