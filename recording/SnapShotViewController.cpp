#include "recording/SnapShotViewController.h"

#include "platform/DiagnosticLog.h"
#include "platform/NotificationCenter.h"
#include "platform/ResourceFolder.h"
#include "recording/PanelWindow.h"
#include "recording/Transcoder.h"
#include "settings/Common.h"
#include "settings/Utils.h"
#include "ui_SnapShotView.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QImageWriter>
#include <QPixmap>
#include <QSaveFile>

namespace gw {

namespace {

void setButtonImage(QPushButton* button, const char* image) {
  button->setIcon(QIcon(resourcePath(QString::fromLatin1(image))));
  button->setProperty("imageName", QString::fromLatin1(image));
}

}  // namespace

SnapShotViewController::SnapShotViewController() {
  auto& center = NotificationCenter::defaultCenter();
  center.addObserver(TaskDidTerminateNotification, this, [this](const Notification& note) { checkATaskStatus(note); });
  center.addObserver(WindowWillCloseNotification, this, [this](const Notification& note) { closeWin(note); });
}

SnapShotViewController::~SnapShotViewController() = default;

QFileDialog* SnapShotViewController::savePanel() const { return savePanel_; }

QString SnapShotViewController::temporaryPicturePath() { return QDir::home().filePath(QStringLiteral("snap.png")); }

void SnapShotViewController::loadWindow() {
  if (window_) return;
  window_ = std::make_unique<PanelWindow>();
  ui_ = std::make_unique<Ui::SnapShotView>();
  ui_->setupUi(window_.get());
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
  QLabel* view = ui_->snapView;
  if (picture.isNull()) {
    view->clear();
    return;
  }
  // The whole picture in the view, not cropped; the saved file keeps its own size.
  view->setPixmap(QPixmap::fromImage(picture).scaled(view->contentsRect().size(), Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation));
}

void SnapShotViewController::getSnapShot(int n) {
  loadWindow();
  ui_->lblTakingSnapShot->show();
  setButtonImage(ui_->btnSave, "SaveSnapShot.png");
  setButtonImage(ui_->btnCancel, "Cancel.png");
  const QString address = Utils::getRtspFormatURL(Common::getURLForCamIndex(n), Common::getPortForCamIndex(n),
                                                  Common::getUserNameForCamIndex(n),
                                                  Common::getPasswordForCamIndex(n)) +
                          QStringLiteral("?tcp");
  task_ = Transcoder::launch(Transcoder::snapshotInvocation(address, temporaryPicturePath()));
}

void SnapShotViewController::checkATaskStatus(const Notification& note) {
  // Recorders end too; only the process this window started counts here.
  if (!task_ || note.object != task_.get()) return;
  task_.reset();
  logLine(note.userInfo.toInt() != 0 ? QStringLiteral("SnapShot Task failed.")
                                     : QStringLiteral("SnapShot Task succeeded."));
  ui_->lblTakingSnapShot->hide();
  setButtonImage(ui_->btnSave, "snapshotSave_Active.png");
  setButtonImage(ui_->btnCancel, "cancel_Active.png");
  // Read by content, not by name: what the transcoder wrote is whatever it chose for ".png".
  QImageReader reader(temporaryPicturePath());
  reader.setDecideFormatFromContent(true);
  const QImage picture = reader.read();
  if (!picture.isNull()) showPicture(picture);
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
  panel->setNameFilters({tr("Pictures (*.jpg *.png)")});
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

void SnapShotViewController::saveChosen(const QString& chosen) {
  QString path = chosen;
  // Only the two picture types are offered: any other ending gets the first of them.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QLatin1String("jpg") && suffix != QLatin1String("png")) path += QStringLiteral(".jpg");
  logLine(path);
  if (picture_.isNull()) return;  // nothing shown, nothing written
  writeJpeg(picture_, path);
}

bool SnapShotViewController::writeJpeg(const QImage& picture, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    logLine(QStringLiteral("Cannot save the snapshot to %1: %2").arg(path, file.errorString()));
    return false;
  }
  // JPEG whatever the name says.
  QImageWriter writer(&file, "jpeg");
  if (!writer.write(picture)) {
    logLine(QStringLiteral("Cannot encode the snapshot: %1").arg(writer.errorString()));
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    logLine(QStringLiteral("Cannot save the snapshot to %1: %2").arg(path, file.errorString()));
    return false;
  }
  return true;
}

void SnapShotViewController::btnCancelPressed() {
  if (window_) window_->close();
}

void SnapShotViewController::closeWin(const Notification& note) {
  if (!window_ || note.object != window_.get()) return;
  logLine(QStringLiteral("Snap Shot Closed"));
  if (controller_) controller_->closeSnapShotWindow();
}

}  // namespace gw
