#include "recording/SnapShotViewController.h"

#include "media/Movie.h"
#include "platform/DiagnosticLog.h"
#include "platform/DisplayText.h"
#include "platform/ResourceFolder.h"
#include "recording/FeedSnapshot.h"
#include "recording/PanelWindow.h"
#include "recording/Transcoder.h"
#include "settings/StreamAddress.h"
#include "ui_SnapShotView.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QImageWriter>
#include <QMessageBox>
#include <QPixmap>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>

namespace gw {

namespace {

void setButtonImage(QPushButton* button, const char* image) {
  button->setIcon(QIcon(resourcePath(QString::fromLatin1(image))));
  button->setProperty("imageName", QString::fromLatin1(image));
}

// What the window says when the snapshot process ended without a picture, from what the
// transcoder said last (its lines hold no credentials). Its own words are a last resort: they
// may quote the camera.
QString failureText(const QStringList& lastWords, bool startFailed) {
  if (startFailed) return SnapShotViewController::tr("The snapshot program (ffmpeg) cannot be started.");
  const QString all = lastWords.join(QLatin1Char('\n'));
  const auto has = [&all](const char* text) { return all.contains(QLatin1String(text), Qt::CaseInsensitive); };
  if (has("401 Unauthorized") || has("authorization failed"))
    return SnapShotViewController::tr("The camera refused the user name or password.");
  if (has("Connection refused"))
    return SnapShotViewController::tr("The camera cannot be reached: nothing answers at its address and port.");
  if (has("Failed to resolve hostname")) return SnapShotViewController::tr("The camera's host name cannot be found.");
  if (has("No route to host") || has("Network is unreachable"))
    return SnapShotViewController::tr("The camera cannot be reached: there is no route to its address.");
  if (has("timed out")) return SnapShotViewController::tr("The camera did not answer in time.");
  // What ffmpeg says when the socket stayed silent for its time limit, and for an answer that
  // is no RTSP at all.
  if (has("Invalid data found when processing input"))
    return SnapShotViewController::tr("The camera did not answer, or not with a video stream.");
  if (has("404 Not Found")) return SnapShotViewController::tr("The camera has no stream at this address.");
  if (has("461 Unsupported transport"))
    return SnapShotViewController::tr("The camera offers its stream over no transport this program can use.");
  const QString last = displayText(ChildProcess::lastOutputLine(lastWords));
  if (last.isEmpty()) return SnapShotViewController::tr("The snapshot failed.");
  return SnapShotViewController::tr("The snapshot failed: %1").arg(last);
}

}  // namespace

SnapShotViewController::SnapShotViewController() {
  timeLimitTimer_.setSingleShot(true);
  connect(&timeLimitTimer_, &QTimer::timeout, this, [this] {
    if (task_) {
      timedOut_ = true;
      task_->requestTerminate();  // its end arrives as any other
    } else if (fromFeed_) {
      fromFeed_.reset();
      finishTaking();
      showError(timeLimitText());
    } else if (waitingForAddress_) {       // the keyring never answered
      waitingForAddress_ = false;
      ++generation_;
      finishTaking();
      showError(timeLimitText());
    }
  });
}

SnapShotViewController::~SnapShotViewController() { abandonRunningSnapshot(); }

QFileDialog* SnapShotViewController::savePanel() const { return savePanel_; }
QMessageBox* SnapShotViewController::saveAlert() const { return saveAlert_; }

qint64 SnapShotViewController::processId() const { return task_ ? task_->processId() : 0; }

QString SnapShotViewController::picturePath() const {
  return pictureDir_ ? pictureDir_->filePath(QStringLiteral("snap.png")) : QString();
}

void SnapShotViewController::loadWindow() {
  if (window_) return;
  window_ = std::make_unique<PanelWindow>();
  ui_ = std::make_unique<Ui::SnapShotView>();
  ui_->setupUi(window_.get());
  connect(window_.get(), &PanelWindow::windowWillClose, this, &SnapShotViewController::closeWin);
  connect(ui_->btnSave, &QPushButton::clicked, this, &SnapShotViewController::btnSavePressed);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &SnapShotViewController::btnCancelPressed);
  setButtonImage(ui_->btnSave, "SaveSnapShot.png");
  setButtonImage(ui_->btnCancel, "Cancel.png");
}

void SnapShotViewController::doShowWindow() {
  loadWindow();
  window_->show();
  window_->raise();
  window_->activateWindow();
  showPicture(QImage());
}

void SnapShotViewController::showPicture(const QImage& picture) {
  picture_ = picture;
  error_.clear();
  QLabel* view = ui_->snapView;
  view->setAccessibleDescription(QString());
  if (picture.isNull()) {
    view->clear();
    return;
  }
  // The whole picture in the view, not cropped; the saved file keeps its own size.
  view->setPixmap(QPixmap::fromImage(picture).scaled(view->contentsRect().size(), Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation));
}

void SnapShotViewController::showError(const QString& text) {
  showPicture(QImage());  // never an older picture beside the news that there is none
  error_ = text;
  ui_->snapView->setText(tr("No picture. %1").arg(text));
  ui_->snapView->setAccessibleDescription(text);
}

void SnapShotViewController::abandonRunningSnapshot() {
  timeLimitTimer_.stop();
  timedOut_ = false;
  waitingForAddress_ = false;
  ++generation_;
  // Its end no longer counts; the folder goes now, so whatever it still writes lands nowhere.
  if (task_) {
    disconnect(task_.get(), &ChildProcess::ended, this, nullptr);
    task_->requestTerminate();
  }
  task_.reset();
  fromFeed_.reset();
  pictureDir_.reset();
  address_.clear();
  udpOnly_ = false;
}

void SnapShotViewController::getSnapShot(int n) {
  loadWindow();
  abandonRunningSnapshot();
  ui_->lblTakingSnapShot->show();
  setButtonImage(ui_->btnSave, "SaveSnapShot.png");
  setButtonImage(ui_->btnCancel, "Cancel.png");
  timeLimitTimer_.start(timeLimit_);
  if (std::shared_ptr<Movie> movie = movieSource_ ? movieSource_(n) : nullptr) {
    fromFeed_ = std::make_unique<FeedSnapshot>(std::move(movie));
    connect(fromFeed_.get(), &FeedSnapshot::taken, this, [this](const QImage& picture) {
      timeLimitTimer_.stop();
      // Its reader has ended; the object goes once this signal has returned.
      fromFeed_.release()->deleteLater();
      logLine(QStringLiteral("SnapShot taken from the received stream."));
      finishTaking();
      showPicture(picture);
    });
    return;
  }
  // The password may still be on its way from the keyring: the snapshot starts when it is
  // known, and the window keeps saying that it is taking one.
  const quint64 generation = ++generation_;
  waitingForAddress_ = true;
  whenStreamAddressKnown(n, this, [this, generation](const StreamAddress& address) {
    if (generation != generation_) return;  // a later snapshot took over, or the time ran out
    waitingForAddress_ = false;
    startTaking(address);
  });
}

void SnapShotViewController::startTaking(const StreamAddress& address) {
  if (QUrl(address.url).host().isEmpty()) {
    timeLimitTimer_.stop();
    finishTaking();
    showError(tr("This camera has no address."));
    return;
  }
  // A folder of its own per snapshot, readable by this user only, removed once the picture
  // is read: a snapshot that fails finds nothing there, never an earlier picture, and no other
  // local user sees the pictures.
  auto folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("gridwatch-snapshot-XXXXXX")));
  if (!folder->isValid()) {
    timeLimitTimer_.stop();
    finishTaking();
    showError(tr("There is no room for the picture in the temporary folder: %1").arg(folder->errorString()));
    return;
  }
  pictureDir_ = std::move(folder);
  address_ = urlWithCredentials(address.url, address.userName, address.password);
  udpOnly_ = false;
  launchTaking();
}

void SnapShotViewController::launchTaking() {
  task_ = Transcoder::launch(Transcoder::snapshotInvocation(address_, picturePath(), udpOnly_));
  connect(task_.get(), &ChildProcess::ended, this, &SnapShotViewController::checkATaskStatus);
}

QString SnapShotViewController::timeLimitText() const {
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(timeLimit_).count();
  return tr("No whole picture came from the camera within %1 seconds.").arg(seconds);
}

void SnapShotViewController::finishTaking() {
  ui_->lblTakingSnapShot->hide();
  setButtonImage(ui_->btnSave, "snapshotSave_Active.png");
  setButtonImage(ui_->btnCancel, "cancel_Active.png");
}

void SnapShotViewController::checkATaskStatus(int status, const QStringList& lastWords) {
  const bool startFailed = task_->error() == QProcess::FailedToStart;
  const bool timedOut = timedOut_;
  // Some cameras and relays refuse RTP over TCP with "400 Bad Request", after which ffmpeg
  // does not try UDP by itself: one more attempt asks for UDP alone, within the same limit.
  if (!timedOut && !udpOnly_ && Transcoder::refusedTcpWithBadRequest(ChildProcess::lastOutputLine(lastWords)) &&
      !QFileInfo::exists(picturePath())) {
    logLine(QStringLiteral("SnapShot: the camera refused RTP over TCP (400); asking for RTP over UDP"));
    udpOnly_ = true;
    launchTaking();
    return;
  }
  const QString failure = failureText(lastWords, startFailed);
  task_.reset();
  address_.clear();
  timeLimitTimer_.stop();
  timedOut_ = false;
  logLine(status != 0 ? QStringLiteral("SnapShot Task failed.") : QStringLiteral("SnapShot Task succeeded."));
  finishTaking();
  // Read by content, not by name: what the transcoder wrote is whatever it chose for ".png".
  QImage picture;
  {
    QImageReader reader(picturePath());
    reader.setDecideFormatFromContent(true);
    picture = reader.read();
  }
  pictureDir_.reset();
  if (!picture.isNull()) {
    showPicture(picture);
    return;
  }
  showError(timedOut ? timeLimitText() : failure);
}

void SnapShotViewController::btnSavePressed() {
  loadWindow();
  if (savePanel_) {  // already open: bring it back rather than stacking a second one
    savePanel_->raise();
    savePanel_->activateWindow();
    return;
  }
  auto* panel = new QFileDialog(window_.get(), tr("Select directory to Save"), QDir::homePath());
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setFileMode(QFileDialog::AnyFile);
  panel->setLabelText(QFileDialog::Accept, tr("Save"));
  panel->setNameFilters({tr("Pictures (*.jpg *.png *.jpeg)")});
  panel->setDefaultSuffix(QStringLiteral("jpg"));
  panel->setAccessibleName(tr("Select directory to Save"));
  connect(panel, &QFileDialog::accepted, this, [this, panel] {
    const QStringList chosen = panel->selectedFiles();
    if (chosen.isEmpty()) logLine(QStringLiteral("Cancel"));
    else saveChosen(chosen.first());
  });
  connect(panel, &QFileDialog::rejected, this, [] { logLine(QStringLiteral("Cancel")); });
  savePanel_ = panel;
  panel->open();  // modal to the snapshot window; the event loop keeps running
}

QString SnapShotViewController::savePathFor(const QString& chosen) {
  // A name with any other ending ("Door 18.12.2026", "door.bmp") is kept whole and gets the
  // first of the offered types: a dot in a name is often no type at all, and the file then
  // says what it holds.
  const QString suffix = QFileInfo(chosen).suffix().toLower();
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("png")) return chosen;
  return chosen + QStringLiteral(".jpg");
}

void SnapShotViewController::saveChosen(const QString& chosen) {
  const QString path = savePathFor(chosen);
  logLine(path);
  if (picture_.isNull()) return;  // nothing shown, nothing written
  QString error;
  if (writePicture(picture_, path, &error)) return;
  logLine(QStringLiteral("Cannot save the snapshot to %1: %2").arg(path, error));
  // The window and its picture stay: the user can choose another folder.
  if (saveAlert_) saveAlert_->close();
  auto* box = new QMessageBox(QMessageBox::Warning, tr("Snapshot not saved"),
                              tr("The snapshot could not be saved as \"%1\": %2").arg(path, error), QMessageBox::Ok,
                              window_.get());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setAccessibleName(tr("Snapshot not saved"));
  saveAlert_ = box;
  box->open();  // modal to the snapshot window; the event loop keeps running
}

bool SnapShotViewController::writePicture(const QImage& picture, const QString& path, QString* error) {
  const QByteArray format = QFileInfo(path).suffix().toLower() == QLatin1String("png") ? "png" : "jpeg";
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = file.errorString();
    return false;
  }
  QImageWriter writer(&file, format);
  if (!writer.write(picture)) {
    *error = writer.errorString();
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    *error = file.errorString();
    return false;
  }
  return true;
}

void SnapShotViewController::btnCancelPressed() {
  if (window_) window_->close();
}

void SnapShotViewController::closeWin() {
  logLine(QStringLiteral("Snap Shot Closed"));
  emit windowClosing();
}

}  // namespace gw
