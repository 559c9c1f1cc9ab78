#include "cameralist/CameraList.h"

#include "cameralist/CameraListDrag.h"
#include "cameralist/MyParentImageText.h"
#include "cameralist/panels/CameraManager.h"
#include "cameralist/panels/DeleteQuestion.h"
#include "cameralist/panels/SettingsPanel.h"
#include "media/Movie.h"
#include "platform/AttachedMessageWindow.h"
#include "platform/DiagnosticLog.h"
#include "platform/DisplayText.h"
#include "platform/NotificationCenter.h"
#include "platform/ResourceFolder.h"
#include "search/Alert.h"
#include "settings/CameraStore.h"
#include "settings/Common.h"
#include "settings/WallSlots.h"
#include "ui_CameraList.h"
#include "wall/CameraDescriptor.h"
#include "wall/CamsViewController.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace gw {

namespace {

// The row's second line: what the camera's tile says ("Status:Online" while its pictures come).
QString statusLine(const QString& tileSays) {
  return QCoreApplication::translate("gw::CameraList", "Status:") + tileSays;
}
// The list restores slots 0 to 12 at start, and every wall slot beyond.
constexpr int kLastRestoredSlot = std::max(12, kWallSlots);
const char* const kHelp1Text = QT_TRANSLATE_NOOP(
    "gw::CameraList",
    "The username is set on the cameras internal config page. If you  cannot connect to the camera, check "
    "your username/password has not changed by logging in directly to the camera.");
const char* const kHelp2Text = QT_TRANSLATE_NOOP(
    "gw::CameraList",
    "All camera configurations are made in the cameras internal config page. You can only make "
    "configurations with your web browser.");

// Runs `onClose` when the watched window is about to close.
class CloseFilter : public QObject {
 public:
  // The window is the filter's parent and deletes it, so the creator need not keep the pointer.
  CloseFilter(QWidget* window, std::function<void()> onClose) : QObject(window), onClose_(std::move(onClose)) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) onClose_();
    // Returning false lets the window handle the close event itself after the callback has run.
    return false;
  }

 private:
  std::function<void()> onClose_;
};

}  // namespace

CameraList::CameraList() {
  camsViewController_ = std::make_unique<CamsViewController>();
  CamsViewController* wall = camsViewController_.get();
  // Every show of the wall hides this window and writes the listed cameras to the store. The
  // commands that open the wall run first and show it last, so they act on what the store held
  // before this commit.
  connect(wall, &CamsViewController::windowShown, this, &CameraList::handleListScreenView);
  connect(wall, &CamsViewController::cameraListRequested, this, &CameraList::handleListScreenOnCamaraViewControler);
  connect(wall, &CamsViewController::tileStateChanged, this, &CameraList::showStatus);
  NotificationCenter::defaultCenter().addObserver(CredentialAnsweredNotification, this, [this](const Notification& note) {
    passwordAnswered(note.userInfo.toString());
  });
  const CameraStoreEvents* store = &CameraStore::events();
  connect(store, &CameraStoreEvents::slotWritten, this, [this](int slot) { takeStoredCamera(slot, slot); });
  connect(store, &CameraStoreEvents::cameraMoved, this, &CameraList::takeStoredCamera);
}

CameraList::~CameraList() {
  // This pointer owns its object, which was given the Msgview widget of the list window, so it
  // goes before the window does. Deleting null is harmless.
  delete attachedWindowMessage_;
  // The registered lambda holds `this` and must not be called once the object is gone.
  NotificationCenter::defaultCenter().removeObserver(this);
  // The camera manager's sheet is a child of the list window: let it go first.
  cameraManage_.reset();
}

// The wall gets the menus at once, but this window reads the two pointers only while loadWindow()
// builds its menu bar, so they must be set before that. QMenuBar::addMenu() does not take
// ownership, so the menus must be kept alive elsewhere.
void CameraList::setSharedMenus(QMenu* leading, QMenu* trailing) {
  sharedLeadingMenu_ = leading;
  sharedTrailingMenu_ = trailing;
  camsViewController_->setSharedMenus(leading, trailing);
}

// ---- loading ----

void CameraList::loadWindow() {
  if (window_) return;
  window_ = std::make_unique<QWidget>();
  ui_ = std::make_unique<Ui::CameraList>();
  ui_->setupUi(window_.get());
  window_->setObjectName(QStringLiteral("cameraListWindow"));
  auto* menuBar = new QMenuBar(window_.get());
  if (sharedLeadingMenu_) menuBar->addMenu(sharedLeadingMenu_);
  if (sharedTrailingMenu_) menuBar->addMenu(sharedTrailingMenu_);
  window_->layout()->setMenuBar(menuBar);

  ui_->camDescriptionBox->hide();
  showDetailsAsReadOnly();
  ui_->Msgview->hide();
  myParentImageTextObj_ = new MyParentImageText(ui_->nsTableViewObj);
  myParentImageTextObj_->willDisplayCell = [this](MyParentImageText& cell, int row) {
    if (row < 0 || row >= nsMutaryOfMyData_.size()) return;
    const MyData& d = nsMutaryOfMyData_[row];
    cell.setNsStringParentText(d.nsStringParentText());
    cell.setNsStringChildText(d.nsStringChildText());
    cell.setNsParentImageObj(d.nsParentImageObj());
  };
  buildLayoutDialog();
  buildRecConfigPanel();
  wireActions();
  LoadCamInfoFromDisk();
  ui_->nsTableViewObj->setItemDelegate(myParentImageTextObj_);
  // A row dragged onto a tile of the wall puts its camera there.
  drag_ = new CameraListDrag(ui_->nsTableViewObj, [this](int row) {
    return row < nsMutaryOfSerchedAndAddedCamera_.size() ? nsMutaryOfSerchedAndAddedCamera_[row].displayPosition() : 0;
  });
  ui_->nsTableViewObj->setToolTip(tr("Drag a camera onto a tile of the wall to show it there"));
  reloadTable();
}

// The details are shown, not edited, here (the camera manager edits them): they look like text
// on the window, not like fields waiting for input, and say where a camera is changed.
void CameraList::showDetailsAsReadOnly() {
  auto& u = *ui_;
  for (QLineEdit* f : {u.camName, u.camLocation, u.camModel, u.camUrl, u.camPort, u.camMacAddress, u.userName,
                       u.password}) {
    f->setReadOnly(true);
    f->setFrame(false);
    f->setFocusPolicy(Qt::TabFocus);  // still read out, and copied from, by keyboard
    QPalette look = f->palette();
    look.setColor(QPalette::Base, look.color(QPalette::Window));
    f->setPalette(look);
  }
  auto* hint = new QLabel(tr("To change a camera, use Manage Cameras (Ctrl+M), page Stored Cameras."),
                          u.camDescriptionBox);
  hint->setObjectName(QStringLiteral("detailsHint"));
  hint->setWordWrap(true);
  hint->setForegroundRole(QPalette::PlaceholderText);  // a quiet note
  u.detailsLayout->addWidget(hint, u.detailsLayout->rowCount(), 0, 1, u.detailsLayout->columnCount());
}

void CameraList::wireActions() {
  auto& u = *ui_;
  auto* segments = new QButtonGroup(window_.get());
  // The group serves only to number the two buttons; being exclusive would tie their checked
  // states together. The ids 0 and 1 are what segmentAction() tells apart.
  segments->setExclusive(false);
  segments->addButton(u.segmentAdd, 0);
  segments->addButton(u.segmentRemove, 1);
  u.segmentAdd->setIcon(QIcon(resourcePath(QStringLiteral("add_regular.png"))));
  u.segmentRemove->setIcon(QIcon(resourcePath(QStringLiteral("remove_regular.png"))));
  connect(segments, &QButtonGroup::idClicked, this, &CameraList::segmentAction);
  // Keyboard equivalents of the two segments.
  auto* manage = new QAction(tr("Manage Cameras"), window_.get());
  manage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  connect(manage, &QAction::triggered, this, &CameraList::ManageCamera);
  auto* remove = new QAction(tr("Remove Camera"), window_.get());
  remove->setShortcut(QKeySequence::Delete);
  connect(remove, &QAction::triggered, this, &CameraList::removeCellAtSelectedRow);
  // A shortcut works only once its action belongs to a widget; these two appear in no menu.
  window_->addActions({manage, remove});

  connect(u.nsTableViewObj, &QListWidget::itemSelectionChanged, this, &CameraList::tableViewSelectionDidChange);
  connect(u.OpenLinkInBrowser, &QPushButton::clicked, this, &CameraList::OpenLinkInBrowser);
  connect(u.HelpButton1, &QToolButton::clicked, this, &CameraList::HelpButton1);
  connect(u.HelpButton2, &QToolButton::clicked, this, &CameraList::HelpButton2);
  connect(u.closeAttacheWindow, &QPushButton::clicked, this, &CameraList::closeAttacheWindow);
  connect(u.btnCameraViewLayOut, &QPushButton::clicked, this, &CameraList::CameraViewLayOut);
  connect(u.btnRecordSettings, &QPushButton::clicked, this, &CameraList::RecordSettings);
  connect(u.btnCameraSettings, &QPushButton::clicked, this, &CameraList::CameraSettings);
  new CloseFilter(window_.get(), [this] { windowWillClose(); });
}

void CameraList::buildLayoutDialog() {
  camViewLayoutWindow_ = new QDialog(window_.get());
  camViewLayoutWindow_->setObjectName(QStringLiteral("camViewLayoutWindow"));
  camViewLayoutWindow_->setWindowTitle(tr("Wall Layout"));
  camViewLayoutWindow_->setAccessibleName(tr("Wall layout"));
  camViewLayoutWindow_->setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(camViewLayoutWindow_);
  radioBtn_ = new QButtonGroup(camViewLayoutWindow_);
  const struct {
    int tag;
    const char* text;
    const char* tip;
  } choices[] = {{1, QT_TR_NOOP("&One camera"), QT_TR_NOOP("Show one tile")},
                 {2, QT_TR_NOOP("&Four cameras"), QT_TR_NOOP("Show four tiles")},
                 {3, QT_TR_NOOP("&Nine cameras"), QT_TR_NOOP("Show nine tiles")}};
  for (const auto& c : choices) {
    auto* radio = new QRadioButton(tr(c.text), camViewLayoutWindow_);
    radio->setObjectName(QStringLiteral("radioBtn%1").arg(c.tag));
    radio->setToolTip(tr(c.tip));
    radio->setAccessibleName(tr(c.tip));
    radioBtn_->addButton(radio, c.tag);
    layout->addWidget(radio);
  }
  radioBtn_->button(1)->setChecked(true);
  auto* bar = new QHBoxLayout;
  bar->addStretch();
  auto* cancel = new QPushButton(tr("&Cancel"), camViewLayoutWindow_);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setToolTip(tr("Keep the wall as it is"));
  cancel->setAccessibleName(tr("Cancel"));
  auto* ok = new QPushButton(tr("&OK"), camViewLayoutWindow_);
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setToolTip(tr("Show the wall with this layout"));
  ok->setAccessibleName(tr("Apply layout"));
  ok->setDefault(true);
  bar->addWidget(cancel);
  bar->addWidget(ok);
  layout->addLayout(bar);
  connect(ok, &QPushButton::clicked, this, &CameraList::CameraViewLayOutOk);
  connect(cancel, &QPushButton::clicked, this, &CameraList::cancelButtonClicked);
  connect(camViewLayoutWindow_, &QDialog::finished, camViewLayoutWindow_, &QDialog::hide);
}

// This panel only explains where the recording settings are found; it reads and stores nothing.
void CameraList::buildRecConfigPanel() {
  recConfigPanel_ = new QDialog(window_.get());
  recConfigPanel_->setObjectName(QStringLiteral("recConfigPanel"));
  recConfigPanel_->setWindowTitle(tr("Recording Settings"));
  recConfigPanel_->setAccessibleName(tr("Recording settings"));
  recConfigPanel_->setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(recConfigPanel_);
  auto* text = new QLabel(tr("The recording folder, the largest file size, the reserved disk space and the alarm "
                             "recording time are set in the camera wall's recording settings window. The recording "
                             "file names and durations of cameras 1 to 6 are set in its camera settings window."),
                          recConfigPanel_);
  text->setWordWrap(true);
  layout->addWidget(text);
  auto* ok = new QPushButton(tr("&OK"), recConfigPanel_);
  ok->setObjectName(QStringLiteral("recConfigOk"));
  ok->setToolTip(tr("Close this window"));
  ok->setAccessibleName(tr("OK"));
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, this, &CameraList::RecordSettingsOk);
  connect(recConfigPanel_, &QDialog::finished, recConfigPanel_, &QDialog::hide);
}

// Appends without clearing, so it relies on running once, from loadWindow(). For a slot whose
// password is not known yet it remembers the value the row starts with, which passwordAnswered()
// later compares.
void CameraList::LoadCamInfoFromDisk() {
  for (const DataObject& camera : CameraStore::loadCameras(kLastRestoredSlot)) {
    if (!Common::isPasswordKnown(camera.displayPosition()))
      passwordsBeforeAnswer_.insert(camera.displayPosition(), camera.camPassword());
    appendRow(camera);
  }
}

void CameraList::takeStoredCamera(int listedAt, int storedAt) {
  if (committing_ || !ui_) return;  // before it loads, the list reads the store as it is then
  const DataObject stored = CameraStore::load(storedAt);
  bool changed = false;
  for (qsizetype row = nsMutaryOfSerchedAndAddedCamera_.size() - 1; row >= 0; --row) {
    if (nsMutaryOfSerchedAndAddedCamera_[row].displayPosition() != listedAt) continue;
    changed = true;
    if (stored.camName().isEmpty()) {
      nsMutaryOfSerchedAndAddedCamera_.removeAt(row);
      nsMutaryOfMyData_.removeAt(row);
    } else {
      nsMutaryOfSerchedAndAddedCamera_[row] = stored;
      nsMutaryOfMyData_[row] = rowFor(stored);
    }
  }
  // A camera stored in a slot the list restores, by the camera manager: listed now, as it would
  // be at the next start.
  if (!changed && !stored.camName().isEmpty() && storedAt <= kLastRestoredSlot) {
    appendRow(stored);
    changed = true;
  }
  if (!changed) return;
  if (!Common::isPasswordKnown(storedAt)) passwordsBeforeAnswer_.insert(storedAt, stored.camPassword());
  reloadTable();
  if (ui_) tableViewSelectionDidChange();
}

// The list was read before the keyring answered for a slot: its row holds what was known then
// and takes the keyring's answer now, unless the user has changed it meanwhile.
void CameraList::passwordAnswered(const QString& key) {
  if (!key.startsWith(QLatin1String("PasswordCam"))) return;
  // The prefix is 11 characters long, so "PasswordCam7" gives slot 7.
  const int slot = key.mid(11).toInt();
  const auto before = passwordsBeforeAnswer_.constFind(slot);
  // Goes on only for a slot still waiting for its answer, and only once that answer is there;
  // otherwise the entry stays for a later notification.
  if (before == passwordsBeforeAnswer_.constEnd() || !Common::isPasswordKnown(slot)) return;
  // Copied before the removal, which makes the iterator invalid.
  const QString stale = *before;
  passwordsBeforeAnswer_.remove(slot);
  for (DataObject& c : nsMutaryOfSerchedAndAddedCamera_)
    if (c.displayPosition() == slot && c.camPassword() == stale) c.setCamPassword(Common::getPasswordForCamIndex(slot));
}

// A file of exactly this name in the user's documents folder wins over the bundled picture, for
// which ".png" is added: "cam1" is looked up as cam1 there and then as the resource cam1.png.
QString CameraList::picturePath(const QString& imageName) {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.startsWith(QLatin1Char('~'))) documents.replace(0, 1, QDir::homePath());
  const QString inDocuments = documents + QLatin1Char('/') + imageName;
  if (QFileInfo::exists(inDocuments)) return inDocuments;
  return resourcePath(imageName + QStringLiteral(".png"));
}

MyData CameraList::rowFor(const DataObject& camera) const {
  return MyData::initWithParentImagePath(picturePath(camera.imageName()), camera.camName(),
                                         statusLine(camsViewController_->statusTextForCamIndex(camera.displayPosition())));
}

void CameraList::showStatus(int slot) {
  const QString line = statusLine(camsViewController_->statusTextForCamIndex(slot));
  bool changed = false;
  for (qsizetype row = 0; row < nsMutaryOfSerchedAndAddedCamera_.size(); ++row) {
    if (nsMutaryOfSerchedAndAddedCamera_[row].displayPosition() != slot || nsMutaryOfMyData_[row].nsStringChildText() == line)
      continue;
    nsMutaryOfMyData_[row].setNsStringChildText(line);
    changed = true;
    if (QListWidgetItem* item = ui_ ? ui_->nsTableViewObj->item(int(row)) : nullptr)
      item->setData(Qt::AccessibleDescriptionRole, line);
  }
  // Redrawn in place: rebuilding the rows would lose the selection.
  if (changed && ui_) ui_->nsTableViewObj->viewport()->update();
}

// Appends to both lists so that their indexes stay equal. The widget is not touched, so the caller
// follows with reloadTable(), and positions are not checked for duplicates.
void CameraList::appendRow(const DataObject& camera) {
  nsMutaryOfMyData_.append(rowFor(camera));
  nsMutaryOfSerchedAndAddedCamera_.append(camera);
}

void CameraList::reloadTable() {
  if (!ui_) return;
  QListWidget* t = ui_->nsTableViewObj;
  const QSignalBlocker quiet(t);
  t->clear();
  for (int row = 0; row < numberOfRowsInTableView(); ++row) {
    // Names may come from a camera: shown without control or direction-override characters.
    auto* item = new QListWidgetItem(displayText(objectValueForTableColumn(row)), t);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setToolTip(displayText(nsMutaryOfSerchedAndAddedCamera_[row].camhost()));
    item->setData(Qt::AccessibleDescriptionRole, nsMutaryOfMyData_[row].nsStringChildText());
  }
  t->viewport()->update();
}

QString CameraList::objectValueForTableColumn(int row) const {
  return row >= 0 && row < nsMutaryOfMyData_.size() ? nsMutaryOfMyData_[row].nsStringParentText() : QString();
}

// Changes the shown text alone: the camera entry that commitListToStore() saves keeps its name,
// and an index out of range is ignored.
void CameraList::setObjectValue(const QString& value, int row) {
  if (row >= 0 && row < nsMutaryOfMyData_.size()) nsMutaryOfMyData_[row].setNsStringParentText(value);
}

// ---- committing ----

void CameraList::commitListToStore() {
  logf("TotalCam while in registry = %d", int(nsMutaryOfSerchedAndAddedCamera_.size()));
  committing_ = true;
  // The slot comes from the camera's position, not its row, so gaps stay: cameras at 1 and 3 write
  // slots 1 and 3 and leave slot 2 alone.
  for (const DataObject& c : nsMutaryOfSerchedAndAddedCamera_) CameraStore::save(c.displayPosition(), c);
  committing_ = false;
}

// ---- hub ----

void CameraList::doShowWindowSuccessiveWnd() {
  // Set before the wall is shown, because the resulting windowShown signal runs
  // handleListScreenView(), which sets the flag back to false.
  isVisible_ = true;
  camsViewController_->doShowCameraViewControllerWindow();
}

void CameraList::doShowWindowCamList() {
  // Toggles on this class's own flag, not on the widget's real visibility, so callers can force a
  // direction by setting the flag first.
  if (isVisible_) {
    if (window_) window_->hide();
    isVisible_ = false;
  } else {
    isVisible_ = true;
    loadWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
  }
}

void CameraList::handleListScreenOnCamaraViewControler() {
  // With the flag cleared, the toggle below can only show the window, even if it was already open.
  isVisible_ = false;
  doShowWindowCamList();
}

void CameraList::handleListScreenView() {
  isVisible_ = false;
  // Must come first: it creates the window hidden below and fills the list that is then saved.
  loadWindow();
  window_->hide();
  commitListToStore();
}

void CameraList::windowWillClose() {
  // With the flag set, as it is while the list is open, this toggle hides the window and clears
  // the flag. Showing the wall afterwards saves the list through handleListScreenView().
  doShowWindowCamList();
  camsViewController_->doShowCameraViewControllerWindow();
}

void CameraList::ConnectAll() {
  camsViewController_->ConnectAll();
  camsViewController_->doShowCameraViewControllerWindow();
}

void CameraList::DisConnectAll() {
  camsViewController_->disConnectAll();
  camsViewController_->doShowCameraViewControllerWindow();
}

void CameraList::onFullScreen() { camsViewController_->onFullScreen(); }

void CameraList::menuItemOneByOnePressed() {
  camsViewController_->SetCameraWindowMode(WallLayout::One);
  camsViewController_->doShowCameraViewControllerWindow();
}

void CameraList::menuItem2By2Pressed() {
  camsViewController_->SetCameraWindowMode(WallLayout::Four);
  camsViewController_->doShowCameraViewControllerWindow();
}

void CameraList::menuItem3By3Pressed() {
  camsViewController_->SetCameraWindowMode(WallLayout::Nine);
  camsViewController_->doShowCameraViewControllerWindow();
}

int CameraList::GetTotalCameraOnList() const { return numberOfRowsInTableView(); }

void CameraList::CloseSheet() {
  // The manager exists only after ManageCamera() has run once; before that there is no sheet to
  // close.
  if (cameraManage_) cameraManage_->closeWin();
}

// ---- adding and removing ----

int CameraList::nextFreePosition() const {
  // Finds the lowest position from 1 up that is free both in the list and in the store. Both are
  // asked because a new row is not stored until the next commit, and the store may hold cameras
  // the list does not show. With 1, 2 and 4 listed and a name stored in slot 3, the result is 5 if
  // that slot has no name.
  for (int position = 1;; ++position) {
    const bool listed = std::any_of(nsMutaryOfSerchedAndAddedCamera_.cbegin(), nsMutaryOfSerchedAndAddedCamera_.cend(),
                                    [&](const DataObject& c) { return c.displayPosition() == position; });
    if (!listed && Common::getNameCamForIndex(position).isEmpty()) return position;
  }
}

void CameraList::handleNotificationForAddInfoInReg(const DataObject& found) {
  DataObject camera = found;
  loadWindow();
  camera.setDisplayPosition(nextFreePosition());
  AddInfoInReg(camera);
}

// Stored at once, not only at the next commit: the wall (shown behind this window, perhaps)
// shows the camera and connects it now.
void CameraList::AddInfoInReg(const DataObject& camera) {
  loadWindow();
  appendRow(camera);
  reloadTable();
  committing_ = true;
  CameraStore::save(camera.displayPosition(), camera);
  committing_ = false;
  showStatus(camera.displayPosition());
}

// Gives -1 both when nothing is selected and when the window has not been built; callers test for
// a negative row.
int CameraList::selectedRow() const {
  if (!ui_) return -1;
  const QList<QListWidgetItem*> selected = ui_->nsTableViewObj->selectedItems();
  return selected.isEmpty() ? -1 : ui_->nsTableViewObj->row(selected.first());
}

void CameraList::removeCellAtSelectedRow() {
  const int row = selectedRow();
  if (row < 0 || row >= numberOfRowsInTableView()) return;
  const DataObject camera = nsMutaryOfSerchedAndAddedCamera_[row];
  askToDeleteCamera(window_.get(), camera, [this, camera] { removeCamera(camera); });
}

// The row that still holds `camera` (the list may have changed while the question was open).
void CameraList::removeCamera(const DataObject& camera) {
  const qsizetype row = nsMutaryOfSerchedAndAddedCamera_.indexOf(camera);
  if (row < 0) return;
  const int position = camera.displayPosition();
  nsMutaryOfMyData_.removeAt(row);
  nsMutaryOfSerchedAndAddedCamera_.removeAt(row);
  reloadTable();
  tableViewSelectionDidChange();
  CameraStore::clear(position);
  logf("postion to be removed = %d", position);
}

void CameraList::tableViewSelectionDidChange() {
  const int row = selectedRow();
  logf("the user just clicked on row %d", row);
  auto& u = *ui_;
  // Also the path after a rebuild or removal, when nothing is selected: old details must not stay
  // on show.
  if (row < 0 || row >= nsMutaryOfSerchedAndAddedCamera_.size()) {
    for (QLineEdit* f : {u.camName, u.camLocation, u.camModel, u.camUrl, u.camPort, u.camMacAddress, u.userName,
                         u.password})
      f->clear();
    u.camDescriptionBox->hide();
    return;
  }
  const DataObject& c = nsMutaryOfSerchedAndAddedCamera_[row];
  // Shown, not edited here: without control or direction-override characters.
  u.camName->setText(displayText(c.camName()));
  u.camLocation->setText(displayText(c.locationName()));
  u.camModel->setText(displayText(c.modelName()));
  // OpenLinkInBrowser() reads host and port back from these two fields, so they take the stored
  // values unaltered.
  u.camUrl->setText(c.camhost());
  u.camPort->setText(c.camPort());
  u.camMacAddress->setText(c.macaddr());
  u.userName->setText(c.camUserName());
  u.password->setText(c.camPassword());
  u.camDescriptionBox->show();
}

// ---- the window's other controls ----

void CameraList::segmentAction(int segment) {
  if (segment == 0)
    ManageCamera();
  else if (segment == 1)
    removeCellAtSelectedRow();
}

void CameraList::ManageCamera() {
  loadWindow();
  // The manager is created and connected once and then reused; connecting on each opening would
  // add a found camera several times.
  if (!cameraManage_) {
    cameraManage_ = std::make_unique<CameraManager>();
    connect(cameraManage_.get(), &CameraManager::addCameraRequested, this,
            &CameraList::handleNotificationForAddInfoInReg);
  }
  cameraManage_->beginSheet(window_.get());
}

void CameraList::OpenLinkInBrowser() {
  auto& u = *ui_;
  if (u.camUrl->text().isEmpty()) {
    openAlert(window_.get(), alertTitle(),
              tr("URL is not present.Please select required Camera on Available Camera List"));
    return;
  }
  const QString address = QStringLiteral("http://") + u.camUrl->text() + QLatin1Char(':') + u.camPort->text();
  logLine(address);
  QDesktopServices::openUrl(QUrl(address));
}

QPoint CameraList::helpAnchor(QWidget* button, int extraX) const {
  // x = list width + window x + button x + extra; y from the button's lower edge up by 60
  // (screen y grows downwards here).
  const QPoint w = window_->mapToGlobal(QPoint(0, 0));
  // mapTo() adds up the offsets of all containers between button and window, so the button may sit
  // inside nested widgets.
  const QPoint b = button->mapTo(window_.get(), QPoint(0, 0));
  // With a list 200 wide, a window at (100, 50), a 24 high button at (300, 400) in it and 20
  // extra, the point is (620, 414): 200 + 100 + 300 + 20 across, 50 + 400 + 24 - 60 down.
  return {ui_->nsTableViewObj->width() + w.x() + b.x() + extraX, w.y() + b.y() + button->height() - 60};
}

void CameraList::HelpButton1() {
  ui_->textMsg->setText(tr(kHelp1Text));
  MsgWndAtPointAndMsg(helpAnchor(ui_->HelpButton1, 20), 1);
}

void CameraList::HelpButton2() {
  ui_->textMsg->setText(tr(kHelp2Text));
  MsgWndAtPointAndMsg(helpAnchor(ui_->HelpButton2, 30), 2);
}

void CameraList::MsgWndAtPointAndMsg(QPoint point, int sideDirection) {
  // One message at a time: while one is open, a click on either help button only closes it, and
  // the next click opens the wanted text.
  if (attachedWindowMessage_) {
    closeAttacheWindow();
    return;
  }
  int side = 0;
  double distance = 0;
  // Direction 1 puts the message to the left at distance 1, direction 2 above at distance 5. Any
  // other value opens nothing.
  if (sideDirection == 1) {
    side = AttachedMessageWindow::Left;
    distance = 1;
  } else if (sideDirection == 2) {
    side = AttachedMessageWindow::Above;
    distance = 5;
  } else {
    return;
  }
  ui_->textMsg->setStyleSheet(QStringLiteral("color: rgba(255, 0, 0, 255);"));
  attachedWindowMessage_ = new AttachedMessageWindow(ui_->Msgview, point, nullptr, side, distance);
  attachedWindowMessage_->makeKeyAndOrderFront();
}

void CameraList::closeAttacheWindow() {
  delete attachedWindowMessage_;
  // The null pointer is what tells MsgWndAtPointAndMsg() that no message is open. It also lets the
  // close button be pressed twice without harm.
  attachedWindowMessage_ = nullptr;
}

void CameraList::CameraViewLayOut() {
  loadWindow();
  // open() returns at once and blocks only the list window; the choice arrives later through the
  // OK or Cancel button.
  camViewLayoutWindow_->open();
}

void CameraList::CameraViewLayOutOk() {
  // checkedId() is -1 when no button is checked, which falls to the default and leaves the wall's
  // layout as it is.
  switch (radioBtn_->checkedId()) {
    case 1: camsViewController_->SetCameraWindowMode(WallLayout::One); break;
    case 2: camsViewController_->SetCameraWindowMode(WallLayout::Four); break;
    case 3: camsViewController_->SetCameraWindowMode(WallLayout::Nine); break;
    default: break;
  }
  // The dialog closes before the wall is shown, since that hides the list window it belongs to.
  camViewLayoutWindow_->done(1);
  camsViewController_->doShowCameraViewControllerWindow();
}

void CameraList::cancelButtonClicked() {
  camViewLayoutWindow_->hide();
  camViewLayoutWindow_->done(0);
}

void CameraList::CameraSettings() {
  if (!settingsPanel_) {
    settingsPanel_ = std::make_unique<SettingsPanel>();
    // The motion mask is painted over what the camera's tile shows now (camera k sits in slot k).
    settingsPanel_->setPictureSource([this](int k) {
      CameraDescriptor* d = camsViewController_ ? camsViewController_->descriptor(k) : nullptr;
      // Whole: a zoomed tile's newest pictures show only its part.
      return d && d->camera() ? d->camera()->wholePicture() : QImage();
    });
  }
  settingsPanel_->doShowWindow();
  settingsPanel_->loadSettings();
}

void CameraList::RecordSettings() {
  loadWindow();
  recConfigPanel_->open();
}

void CameraList::RecordSettingsOk() { recConfigPanel_->done(1); }

// ---- accessors ----

const Ui::CameraList& CameraList::ui() {
  // Builds the window on demand so that the reference is valid. An accessor can thus be the first
  // call that reads the cameras from the store.
  loadWindow();
  return *ui_;
}
QListWidget* CameraList::nsTableViewObj() { return ui().nsTableViewObj; }
QDialog* CameraList::camViewLayoutWindow() {
  loadWindow();
  return camViewLayoutWindow_;
}
QButtonGroup* CameraList::radioBtn() {
  loadWindow();
  return radioBtn_;
}
QDialog* CameraList::recConfigPanel() {
  loadWindow();
  return recConfigPanel_;
}

}  // namespace gw
