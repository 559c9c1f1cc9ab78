#include "search/SearchCamera.h"

#include "ndcp/CLogger.h"
#include "ndcp/NDCP.h"
#include "platform/Accessibility.h"
#include "platform/AttachedMessageWindow.h"
#include "platform/DiagnosticLog.h"
#include "platform/DisplayText.h"
#include "platform/HandOff.h"
#include "search/Alert.h"
#include "search/DiscoveryStatusController.h"
#include "search/FieldRefusal.h"
#include "onvif/WsDiscovery.h"
#include "search/OnvifProfileChooser.h"
#include "settings/Common.h"
#include "settings/HostName.h"
#include "settings/PreferencesText.h"
#include "settings/StreamAddress.h"
#include "settings/StreamAddressCheck.h"
#include "settings/Utils.h"
#include "ui_SearchCamera.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QUrl>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

#include <cstring>

namespace gw {

const QString SearchCamera::kDefaultUserName = QStringLiteral("admin");

namespace {

// A fixed-width text field of a DEVICE_INFO as UTF-8; text that is not valid UTF-8 reads as "".
// Control and bidirectional override characters are left out: the text is shown, and it may
// become a camera's name.
template <std::size_t N>
QString deviceText(const char (&field)[N]) {
  // A text that fills the whole field has no terminating zero, so the length is bounded by N.
  const std::size_t length = strnlen(field, N);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(field, qsizetype(length)));
  // The decoder does its work when its result is converted to a QString, so hasError() means
  // something only after the line above. One bad byte discards the whole field.
  return utf8.hasError() ? QString() : displayText(text);
}

// The discovery library's one report that its log cannot be written goes to the diagnostic log.
void reportDiscoveryLogFailure(const std::string& line) { logLine(QString::fromStdString(line)); }

const char* const kHelpIpPortTitle = QT_TRANSLATE_NOOP("gw::SearchCamera", "IP and Port");
const char* const kHelpIpPortText = QT_TRANSLATE_NOOP(
    "gw::SearchCamera",
    "Your cameras IP and Port information can be found on the cameras internal System page.  If you are "
    "connected to the same network as your camera, use the \u201CIP Address\u201D listed, and if your camera "
    "is on another network, use the \u201CInternet URL\u201D of your camera.");
const char* const kHelpSearchTitle = QT_TRANSLATE_NOOP("gw::SearchCamera", "Search For Camera");
const char* const kHelpSearchText = QT_TRANSLATE_NOOP(
    "gw::SearchCamera",
    "Only works for cameras connected on the local network.  If no new cameras appear in the list, try to "
    "add it manually using the information on your cameras internal System page.If the search finds a new "
    "camera you can add it by clicking on it.");
const char* const kHelpUserNameTitle = QT_TRANSLATE_NOOP("gw::SearchCamera", "Username");
const char* const kHelpUserNameText = QT_TRANSLATE_NOOP(
    "gw::SearchCamera",
    "The username is set on the cameras internal config page. If you  cannot connect to the camera, check "
    "your username/password has not changed by logging in directly to the camera.");

void setShown(std::initializer_list<QWidget*> widgets, bool shown) {
  for (QWidget* w : widgets) w->setVisible(shown);
}

// Neither editable nor selectable: read-only and out of the focus chain.
void setFixed(std::initializer_list<QLineEdit*> fields, bool fixed) {
  for (QLineEdit* f : fields) {
    f->setReadOnly(fixed);
    f->setFocusPolicy(fixed ? Qt::NoFocus : Qt::StrongFocus);
  }
}

}  // namespace

SearchCamera::SearchCamera() : status_(std::make_unique<DiscoveryStatusController>()) {
  ndcp::CLogger::SetFailureReporter(reportDiscoveryLogFailure);
  searchTimer_.setSingleShot(true);
  searchTimer_.setTimerType(Qt::PreciseTimer);  // a coarse timer of this length may fire up to 5 % early
  connect(&searchTimer_, &QTimer::timeout, this, &SearchCamera::ShowDiscovery);
  connect(status_.get(), &DiscoveryStatusController::cancelRequested, this, &SearchCamera::cancelSearch);
}

SearchCamera::~SearchCamera() {
  joinOnvifSearch();
  // The bubble was built around Msgview, a widget of the view, so it goes before the view does.
  // view_ is null here if the parent panel has already deleted the view.
  delete attachedWindowMessage_;
  delete view_.data();
  if (worker_.joinable()) {
    // The program is going while a search runs. The engine keeps the stop even if the worker
    // has not reached Discovery yet, and Discovery notices it within one poll (tens of ms).
    ndcp::DiscoveryStop();
    // The worker uses this object, and destroying a std::thread that is still joinable ends the
    // program. The device map is emptied only after the join, when Discovery can no longer be
    // using it.
    worker_.join();
    ndcp::EmptyDeviceMap();
  }
}

QWidget* SearchCamera::view() {
  if (!view_) {
    view_ = new QWidget();
    ui_ = std::make_unique<Ui::SearchCamera>();
    ui_->setupUi(view_.data());
    exposeStatusText(ui_->numberOfCameraSearched, tr("Number of cameras found"));
    exposeStatusText(ui_->searchResult, tr("Search result"));
    awakeFromNib();
  }
  return view_.data();
}

const Ui::SearchCamera& SearchCamera::ui() {
  view();
  return *ui_;
}

const QStringList& SearchCamera::columnIdentifiers() {
  // The order must match the header labels set in awakeFromNib: index 3 is "ipAddressCell" here
  // and "IP Address" there. The cells are filled by position from this list.
  static const QStringList ids = {QStringLiteral("modelCell"),     QStringLiteral("sysNameCell"),
                                  QStringLiteral("locationCell"),  QStringLiteral("ipAddressCell"),
                                  QStringLiteral("httpPortCell"),  QStringLiteral("macAddressCell"),
                                  QStringLiteral("protocolCell")};
  return ids;
}

void SearchCamera::awakeFromNib() {
  isDiscoveryContinue_ = false;
  logLine(QStringLiteral("Search Cameras awake from nib is called"));
  camerasList_.clear();
  listOfCamAndItsImage_ = {{QStringLiteral("KELVO:ONYX"), QStringLiteral("Onyx")},
                           {QStringLiteral("KELVO:LANCE"), QStringLiteral("Lance_Pale")},
                           {QStringLiteral("KELVO:ROOK"), QStringLiteral("Rook")},
                           {QStringLiteral("KELVO:PALE"), QStringLiteral("Pale")},
                           {QStringLiteral("KELVO:Orb"), QStringLiteral("Orb")}};
  auto& u = *ui_;
  u.camDetBox->hide();
  u.listIncomplete->setText(QCoreApplication::translate("gw::onvif", onvif::kListIncompleteText));
  u.listIncomplete->hide();
  exposeStatusText(u.listIncomplete, tr("List incomplete"));
  u.Msgview->hide();
  u.displayLocation->addItem(tr("First free position"));
  QTableWidget* t = u.camerasListView;
  t->setColumnCount(int(columnIdentifiers().size()));
  t->setHorizontalHeaderLabels({tr("Model"), tr("Name"), tr("Location"), tr("IP Address"), tr("Port"),
                                tr("MAC Address"), tr("Found By")});
  t->horizontalHeader()->setStretchLastSection(true);
  t->verticalHeader()->hide();
  buildOnvifChooser();
  connect(u.btnSearchCamera, &QPushButton::clicked, this, &SearchCamera::btnSearchCameraPressed);
  connect(u.btnAddCameraManual, &QPushButton::clicked, this, &SearchCamera::btnAddCameraManual);
  connect(u.btnTransferInfo, &QPushButton::clicked, this, &SearchCamera::btnTransferInfoPressed);
  connect(u.btnAdd, &QPushButton::clicked, this, &SearchCamera::btnAddPressed);
  // A user name and password typed into a stream address move to their fields at once.
  connect(u.camUrl, &QLineEdit::editingFinished, this, &SearchCamera::takeCredentialsOutOfAddress);
  connect(u.HelpButtonIpPort, &QToolButton::clicked, this, &SearchCamera::HelpButtonIpPort);
  connect(u.HelpButtonForSearchCamera, &QToolButton::clicked, this, &SearchCamera::HelpButtonForSearchCamera);
  connect(u.HelpButtonUserName, &QToolButton::clicked, this, &SearchCamera::HelpButtonUserName);
  connect(u.closeAttacheWindow, &QPushButton::clicked, this, &SearchCamera::closeAttacheWindow);
  connect(t, &QTableWidget::itemSelectionChanged, this, &SearchCamera::tableViewSelectionDidChange);
  connect(t, &QTableWidget::cellActivated, this, [this] { tableViewSelected(); });
}

// ---- search ----

void SearchCamera::btnSearchCameraPressed() {
  view();
  if (isDiscoveryContinue_ || worker_.joinable() || onvifWorker_.joinable()) {
    logLine(QStringLiteral("Searching Continue"));
    return;
  }
  logLine(QStringLiteral("Searching Not Started"));
  isDiscoveryContinue_ = true;
  ui_->listIncomplete->hide();
  status_->closeDiscoveryWindow();
  ui_->searchResult->clear();
  searchTimer_.start(kSearchMilliseconds);
  status_->showDiscoveryWindow();
  // The engine is built here, before the worker starts, so that a stop can never come before
  // there is an engine to keep it. Building it opens and binds a local socket: nothing waits.
  ndcp::Initialize();
  logLine(QStringLiteral("Initialize method called"));
  workerDone_ = false;
  worker_ = std::thread([this] { getDiscoveredValue(); });
  startOnvifSearch();
}

void SearchCamera::getDiscoveredValue() {
  ndcp::Discovery(nullptr, nullptr, 0);
  logLine(QStringLiteral("Discovery method called"));
  // The flag is set before the call is posted, so workerEnded can rely on it. If the worker ends
  // before the timer fires, workerEnded finds loadPending_ false and does nothing, and
  // loadSearchCameras later sees the flag and loads. If it ends after the timer, workerEnded does
  // the loading.
  workerDone_ = true;
  // Tell the main thread; the call is dropped if this controller is gone by then.
  invokeHandedOver(this, [this] { workerEnded(); });
}

void SearchCamera::cancelSearch() {
  if (!isDiscoveryContinue_) return;  // ended already (or never began)
  logLine(QStringLiteral("Search cancelled"));
  ShowDiscovery();
}

void SearchCamera::ShowDiscovery() {
  searchTimer_.stop();
  status_->closeDiscoveryWindow();
  isDiscoveryContinue_ = false;
  loadSearchCameras();
}

void SearchCamera::loadSearchCameras() {
  logLine(QStringLiteral("Discovery Stopped called"));
  ndcp::DiscoveryStop();
  stopOnvifSearch();
  logLine(QStringLiteral("Discovery Stopped"));
  // This is set before finishLoading can run, since that method clears it. Left true after a load,
  // it would let a workerEnded call still in the queue load a second time, from a device map that
  // is already empty.
  loadPending_ = true;
  // Without waiting: a worker still inside Discovery reports its end through the event loop.
  if (workerDone_.load()) finishLoading();
}

void SearchCamera::workerEnded() {
  // This also ignores the queued report of a worker whose results loadSearchCameras has already
  // loaded.
  if (loadPending_) finishLoading();
}

void SearchCamera::finishLoading() {
  if (!onvifDone_.load()) return;  // the ONVIF worker reports its end too
  loadPending_ = false;
  if (worker_.joinable()) worker_.join();  // it has already returned: this does not wait
  camerasList_.clear();
  // The library keeps a bounded number of devices; one pass over them, merged by IP text.
  const int n = ndcp::GetKnownDeviceCount();
  logf("Total number Of Dedected Devices are: %d", n);
  QSet<QString> listed;
  for (int i = 1; i <= n; ++i) {
    ndcp::DEVICE_INFO info;
    std::memset(&info, 0, sizeof info);
    if (ndcp::GetDeviceInfo(i, &info) != 0) continue;
    SearchCameraObject found;
    DataObject& c = found.camera;
    c.setModelName(deviceText(info.model));
    c.setCamName(deviceText(info.systemName));
    c.setLocationName(deviceText(info.location));
    c.setCamhost(deviceText(info.ipAddress));
    c.setMacaddr(deviceText(info.macText));
    c.setCamPort(QString::number(info.httpPort));
    if (listed.contains(c.camhost())) continue;
    listed.insert(c.camhost());
    camerasList_.append(found);
  }
  const bool incomplete = mergeOnvifDevices();
  ui_->listIncomplete->setVisible(incomplete);
  reloadTable();
  ui_->numberOfCameraSearched->setText(QString::number(camerasList_.size()));
  ui_->searchResult->setText(camerasList_.isEmpty() ? tr("No cameras found") : QString());
  ndcp::EmptyDeviceMap();
  emit searchFinished();
}

// ---- table ----

QString SearchCamera::objectValueForTableColumn(const QString& columnId, int row) const {
  // A row outside the list gives an empty text, as does an unknown column id.
  if (row < 0 || row >= camerasList_.size()) return {};
  const DataObject& c = camerasList_[row].camera;
  if (columnId == QLatin1String("modelCell")) return c.modelName();
  if (columnId == QLatin1String("sysNameCell")) return c.camName();
  if (columnId == QLatin1String("locationCell")) return c.locationName();
  if (columnId == QLatin1String("ipAddressCell")) return c.camhost();
  if (columnId == QLatin1String("httpPortCell")) return c.camPort();
  if (columnId == QLatin1String("macAddressCell")) return c.macaddr();
  if (columnId == QLatin1String("protocolCell")) return camerasList_[row].protocol;
  return {};
}

void SearchCamera::reloadTable() {
  QTableWidget* t = ui_->camerasListView;
  // Rebuilding the rows can change the selection, and without the blocker
  // tableViewSelectionDidChange would overwrite the detail fields in the middle of it. Only the
  // table widget's own signals are held back; its model still updates the view.
  const QSignalBlocker quiet(t);
  t->clearContents();
  t->setRowCount(numberOfRowsInTableView());
  const QStringList& ids = columnIdentifiers();
  for (int row = 0; row < t->rowCount(); ++row)
    for (int col = 0; col < ids.size(); ++col)
      t->setItem(row, col, new QTableWidgetItem(objectValueForTableColumn(ids[col], row)));
  t->resizeColumnsToContents();
}

int SearchCamera::selectedRow() const {
  const QList<QTableWidgetSelectionRange> ranges = ui_->camerasListView->selectedRanges();
  if (ranges.isEmpty()) return -1;
  // If several rows are selected, the top row of the first range counts. The check against the
  // list lets callers use any result that is not negative as an index.
  const int row = ranges.first().topRow();
  return row < camerasList_.size() ? row : -1;
}

// ---- detail fields ----

void SearchCamera::showFoundCameraMode() {
  auto& u = *ui_;
  setShown({u.LblcamRtspPort, u.camRtspPort}, false);  // a found camera's stream is on its port
  // A found camera's streams come from its ONVIF profiles (the profile chooser).
  setShown({u.LblcamSubStreamUrl, u.camSubStreamUrl}, false);
  setShown({u.camLocation, u.LblcamLocation, u.LblcamModel, u.camModel, u.camMacAddress, u.LblcamMacAddress}, true);
  setFixed({u.camLocation, u.camModel, u.camMacAddress, u.camUrl, u.camPort}, true);
  setShown({u.camUrl, u.camPort}, false);
  setShown({u.camUrlReadOnly, u.camPortReadOnly}, true);
  setFixed({u.camUrlReadOnly, u.camPortReadOnly}, true);
}

void SearchCamera::showManualMode() {
  auto& u = *ui_;
  setShown({u.LblcamRtspPort, u.camRtspPort}, true);
  setShown({u.LblcamSubStreamUrl, u.camSubStreamUrl}, true);
  setShown({u.camLocation, u.LblcamLocation, u.LblcamModel, u.camModel, u.camMacAddress, u.LblcamMacAddress}, false);
  setFixed({u.camLocation, u.camModel, u.camMacAddress}, true);
  setShown({u.camUrl, u.camPort}, true);
  setFixed({u.camUrl, u.camPort}, false);
  setShown({u.camUrlReadOnly, u.camPortReadOnly}, false);
}

void SearchCamera::tableViewSelectionDidChange() {
  const int row = selectedRow();
  // Losing the selection leaves the detail fields as they are.
  if (row < 0) return;
  auto& u = *ui_;
  u.camDetBox->show();
  // Clearing first removes the user name and password typed for the previous camera, which
  // showFoundCamera does not overwrite.
  setFieldsEmpty();
  showFoundCameraMode();
  camInfoObj_ = camerasList_[row];
  showFoundCamera(camInfoObj_.camera);
  // An empty service address hides the chooser. The call also abandons a reading still running for
  // the camera selected before.
  onvifChooser_->reset(camInfoObj_.onvifService);
  u.userName->setFocus();
}

void SearchCamera::btnAddCameraManual() {
  view();
  auto& u = *ui_;
  u.camDetBox->show();
  setFieldsEmpty();
  {
    const QSignalBlocker quiet(u.camerasListView);
    u.camerasListView->clearSelection();
  }
  // Model, location and MAC address are hidden here and were just cleared, so a camera added by
  // hand has them empty.
  showManualMode();
  onvifChooser_->reset({});
  u.camName->setFocus();
}

void SearchCamera::btnTransferInfoPressed() {
  const int row = selectedRow();
  if (row < 0) return;
  auto& u = *ui_;
  // Edits made since the row was selected are lost: the fields are filled again from the row, this
  // time with the default user name and password. The ONVIF chooser is not reset, so a finished
  // reading stays available.
  setFieldsEmpty();
  camInfoObj_ = camerasList_[row];
  showFoundCamera(camInfoObj_.camera);
  u.userName->setText(kDefaultUserName);
  u.password->setText(Common::getDefaultCameraPassword());
  u.numberOfCameraSearched->setText(QStringLiteral("0"));
}

// A found camera's reported fields, the host and port in both the editable and read-only copies
// (the found-camera mode shows the read-only ones).
void SearchCamera::showFoundCamera(const DataObject& c) {
  auto& u = *ui_;
  u.camName->setText(c.camName());
  u.camLocation->setText(c.locationName());
  u.camModel->setText(c.modelName());
  for (QLineEdit* f : {u.camUrl, u.camUrlReadOnly}) f->setText(c.camhost());
  for (QLineEdit* f : {u.camPort, u.camPortReadOnly}) f->setText(c.camPort());
  u.camMacAddress->setText(c.macaddr());
}

QString SearchCamera::imageNameForModel(const QString& model) const {
  return listOfCamAndItsImage_.value(model, QStringLiteral("Unknown_Icon"));
}

namespace {

bool isStreamAddress(const QString& text) { return text.startsWith(QLatin1String("rtsp://"), Qt::CaseInsensitive); }

}  // namespace

void SearchCamera::takeCredentialsOutOfAddress() {
  auto& u = *ui_;
  // The sub stream's first, so that the main stream's win: both are opened with one log-in.
  moveCredentialsToFields(u.camSubStreamUrl, u.userName, {u.password});
  if (isStreamAddress(u.camUrl->text().trimmed())) moveCredentialsToFields(u.camUrl, u.userName, {u.password});
}

// The first field that cannot be added as it stands, with the sentence that says why; null
// when the camera can be added.
QLineEdit* SearchCamera::refusedField(QString& why) const {
  auto& u = *ui_;
  const QString address = u.camUrl->text().trimmed();
  const bool stream = isStreamAddress(address);
  if (u.camName->text().trimmed().isEmpty()) {
    why = cameraNameMissing();
    return u.camName;
  }
  if (address.isEmpty()) {
    why = tr("Please enter the camera's IP address or host name, or its stream address (rtsp://…).");
    return u.camUrl;
  }
  if (stream) {
    why = streamAddressProblem(address);
    if (!why.isEmpty()) return u.camUrl;
  } else if (!isHostNameOrAddress(address)) {
    why = tr("Please enter the camera's host name or IP address (for example 192.0.2.10 or camera.local), or "
             "its whole stream address (for example rtsp://192.0.2.10:554/stream1), without spaces.");
    return u.camUrl;
  }
  if (!stream && u.camPort->text().trimmed().isEmpty()) {
    why = httpPortMissing();
    return u.camPort;
  }
  if (u.camSubStreamUrl->isVisibleTo(u.camDetBox) &&
      !(why = streamAddressProblem(u.camSubStreamUrl->text(), StreamField::Sub)).isEmpty())
    return u.camSubStreamUrl;
  const QString rtspPort = u.camRtspPort->text().trimmed();
  if (!rtspPort.isEmpty()) {
    bool number = false;
    const int port = rtspPort.toInt(&number);
    if (stream) {
      why = tr("Please leave the RTSP port empty: the stream address holds its own.");
      return u.camRtspPort;
    }
    if (!number || port < 1 || port > 65535) {
      why = tr("The RTSP port must be a number from 1 to 65535.");
      return u.camRtspPort;
    }
  }
  return credentialsRefusal(u.userName, u.password, why);
}

void SearchCamera::btnAddPressed() {
  auto& u = *ui_;
  takeCredentialsOutOfAddress();
  QString why;
  if (QLineEdit* field = refusedField(why)) {
    refuseField(field, why);
    return;
  }
  const QString address = u.camUrl->text().trimmed();
  const QString httpPort = u.camPort->text().trimmed();
  DataObject c;
  c.setCamName(u.camName->text());
  if (isStreamAddress(address)) {
    // The stream address is the camera; its host is the camera's host, for its web page and,
    // with an HTTP port, its motion events.
    c.setCamhost(QUrl(address).host());
    c.setStreamURL(address);
    if (!httpPort.isEmpty()) c.setCamPort(QString::number(leadingPort(httpPort)));
  } else {
    c.setCamhost(address);
    c.setCamPort(QString::number(leadingPort(httpPort)));  // the number the field starts with
    const QString rtspPort = u.camRtspPort->text().trimmed();
    if (!rtspPort.isEmpty() && rtspPort != c.camPort()) c.setStreamURL(Utils::getRtspFormatURL(address, rtspPort));
  }
  if (u.camSubStreamUrl->isVisibleTo(u.camDetBox)) c.setSubStreamURL(u.camSubStreamUrl->text().trimmed());
  c.setCamUserName(u.userName->text());
  c.setCamPassword(u.password->text());
  c.setModelName(u.camModel->text());
  c.setLocationName(u.camLocation->text());
  c.setMacaddr(u.camMacAddress->text());
  c.setImageName(imageNameForModel(u.camModel->text()));
  if (!applyOnvifChoice(c)) return;
  emit addCameraRequested(c);
  setFieldsEmpty();
  u.camerasListView->clearSelection();
}

void SearchCamera::setFieldsEmpty() {
  auto& u = *ui_;
  for (QLineEdit* f : {u.camName, u.camLocation, u.camModel, u.camUrl, u.camPort, u.camRtspPort, u.camSubStreamUrl,
                       u.camMacAddress, u.userName, u.password, u.camUrlReadOnly, u.camPortReadOnly, u.confirmPassword})
    f->clear();
  u.displayLocation->setCurrentIndex(0);
}

// ---- help bubbles ----

void SearchCamera::HelpButtonIpPort() { showHelp(tr(kHelpIpPortTitle), tr(kHelpIpPortText), ui().camUrl, 70); }
void SearchCamera::HelpButtonForSearchCamera() {
  showHelp(tr(kHelpSearchTitle), tr(kHelpSearchText), ui().btnSearchCamera, 260);
}
void SearchCamera::HelpButtonUserName() { showHelp(tr(kHelpUserNameTitle), tr(kHelpUserNameText), ui().userName, 70); }

void SearchCamera::showHelp(const QString& title, const QString& text, QWidget* control, int yOffset) {
  auto& u = *ui_;
  u.textMsgTitle->setText(title);
  u.textMsg->setText(text);
  // While a bubble is open, any help button only closes it, even one for another subject; a
  // further press opens the new help.
  if (attachedWindowMessage_) {
    closeAttacheWindow();
    return;
  }
  u.textMsg->setStyleSheet(QStringLiteral("color: rgba(255, 0, 0, 255);"));
  // The anchor: x = panel x + control x + control width + 30; y measured the same way, from the
  // control's lower edge upwards by the offset (screen y grows downwards here).
  QWidget* panel = cameraConfigPanel_ ? cameraConfigPanel_.data() : view_->window();
  const QPoint p = panel->mapToGlobal(QPoint(0, 0));
  // mapTo needs the panel to be an ancestor of the control, so a panel passed to
  // setCameraConfigPanel must contain the view.
  const QPoint c = control->mapTo(panel, QPoint(0, 0));
  // For example, with the panel at (100, 200) on the screen, a control at (40, 300) in it, 120
  // wide and 24 high, and an offset of 70, x is 100 + 40 + 120 + 30 = 290 and y is 200 + 300 + 24
  // - 70 = 454.
  const QPoint anchor(p.x() + c.x() + control->width() + 30, p.y() + c.y() + control->height() - yOffset);
  attachedWindowMessage_ = new AttachedMessageWindow(u.Msgview, anchor, nullptr, AttachedMessageWindow::Left, 1);
  attachedWindowMessage_->makeKeyAndOrderFront();
}

void SearchCamera::closeAttacheWindow() {
  delete attachedWindowMessage_;
  // This is a plain pointer that does not clear itself, and both showHelp and the destructor rely
  // on it being null when no bubble is open.
  attachedWindowMessage_ = nullptr;
}

}  // namespace gw
