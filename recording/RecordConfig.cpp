#include "recording/RecordConfig.h"

#include "platform/DiagnosticLog.h"
#include "recording/PanelWindow.h"
#include "settings/Common.h"
#include "ui_RecordConfigController.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QMessageBox>
#include <QUrl>

#include <climits>
#include <cstdlib>

namespace gw {

RecordConfig::RecordConfig() = default;

RecordConfig::~RecordConfig() = default;

QFileDialog* RecordConfig::directoryChooser() const { return chooser_; }
QMessageBox* RecordConfig::alert() const { return alert_; }

int RecordConfig::integerValue(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  const long long v = std::strtoll(bytes.constData(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

void RecordConfig::loadWindow() {
  if (window_) return;
  window_ = std::make_unique<PanelWindow>();
  ui_ = std::make_unique<Ui::RecordConfigController>();
  ui_->setupUi(window_.get());
  connect(window_.get(), &PanelWindow::windowWillClose, this, &RecordConfig::closeWin);
  auto& u = *ui_;
  connect(u.btnChange, &QPushButton::clicked, this, &RecordConfig::btnChangePressed);
  connect(u.btnOK, &QPushButton::clicked, this, &RecordConfig::btnOkPressed);
  connect(u.btnClose, &QPushButton::clicked, this, &RecordConfig::btnClosePressed);
  connect(u.btnLimitSize, &QCheckBox::clicked, this, &RecordConfig::btnLimitSizePressed);
  connect(u.btnStopRec, &QCheckBox::clicked, this, &RecordConfig::btnStopRecPressed);
  awakeFromNib();
}

void RecordConfig::awakeFromNib() {
  auto& u = *ui_;
  u.txtPath->setText(Common::getDirectoryPath());
  u.txtMaxSize->setText(QString::number(Common::getMaxSize()));
  u.txtReservedSpace->setText(QString::number(Common::getReservedSpace()));
  u.txtAlarmRecordTime->setText(QString::number(Common::getAlarmRecordTime()));
  u.cmbFormat->setCurrentIndex(Common::getRecordFormat());
  u.spnPreAlarm->setValue(Common::getPreAlarmSeconds());
  u.btnStopRec->setChecked(Common::getStopRecordingOnLowSpace());
}

void RecordConfig::doShowWindow() {
  loadWindow();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void RecordConfig::btnChangePressed() {
  loadWindow();
  if (chooser_) {  // already open: bring it back rather than stacking a second one
    chooser_->raise();
    chooser_->activateWindow();
    return;
  }
  auto* panel = new QFileDialog(window_.get(), tr("Select directory to save"));
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setFileMode(QFileDialog::Directory);
  panel->setOption(QFileDialog::ShowDirsOnly);
  panel->setLabelText(QFileDialog::Accept, tr("Select"));
  panel->setDirectory(ui_->txtPath->text());
  panel->setAccessibleName(tr("Select directory to save"));
  connect(panel, &QFileDialog::accepted, this, [this, panel] { directoryChosen(panel); });
  connect(panel, &QFileDialog::rejected, this, [] { logLine(QStringLiteral("Cancel")); });
  chooser_ = panel;
  panel->open();  // modal to the settings window; the event loop keeps running
}

void RecordConfig::directoryChosen(QFileDialog* panel) {
  const QList<QUrl> chosen = panel->selectedUrls();
  if (chosen.isEmpty()) {
    logLine(QStringLiteral("Cancel"));
    return;
  }
  logLine(chosen.first().toString(QUrl::FullyEncoded));
  ui_->txtPath->setText(chosen.first().toLocalFile());
}

void RecordConfig::showAlert(const QString& title, const QString& message) {
  if (alert_) alert_->close();
  auto* box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, window_.get());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setAccessibleName(title);
  alert_ = box;
  box->open();  // modal to the settings window, which stays open with the values as typed
}

bool RecordConfig::canWriteInto(const QString& folder) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
  // Permission bits do not tell (a read-only mount, or root): creating a file does.
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".gridwatch-write-test-XXXXXX")));
  return probe.open();
}

void RecordConfig::btnOkPressed() {
  if (!ui_) return;
  auto& u = *ui_;
  const int t = integerValue(u.txtAlarmRecordTime->text());
  if (t < kShortestAlarmTime || t > kLongestAlarmTime) {
    showAlert(tr("Error"), tr("Alarm Record time out of range"));
    return;
  }
  // The size watch counts a file's bytes in a signed 32-bit number: a limit of 2 GiB or more
  // would overflow it, and a limit of nothing would end every recorder at its first write.
  const int maxSize = integerValue(u.txtMaxSize->text());
  if (u.btnLimitSize->isChecked() && (maxSize <= 0 || maxSize > kLargestMaxSize)) {
    showAlert(tr("Error"), tr("Maximum file size out of range: enter 1 to %1 MB").arg(kLargestMaxSize));
    return;
  }
  // A folder recordings cannot be written into is refused here, not found out later by
  // every recorder.
  if (!canWriteInto(u.txtPath->text())) {
    showAlert(tr("Error"), tr("The recording folder cannot be written: %1").arg(u.txtPath->text()));
    return;
  }
  logLine(u.txtPath->text());
  Common::setDirectoryPath(u.txtPath->text());
  if (u.btnLimitSize->isChecked()) {
    Common::setMaxSize(maxSize);
    logLine(QStringLiteral("Check_btnLimitSize"));
  } else {
    Common::setMaxSize(50);
    logLine(QStringLiteral("Un Check_btnLimitSize"));
  }
  if (u.btnStopRec->isChecked()) {
    Common::setReservedSpace(integerValue(u.txtReservedSpace->text()));
    logLine(QStringLiteral("Check_btnStopRec"));
  } else {
    Common::setReservedSpace(2000);
    logLine(QStringLiteral("Un Check_btnStopRec"));
  }
  Common::setAlarmRecordTime(t);
  Common::setRecordFormat(u.cmbFormat->currentIndex());
  Common::setPreAlarmSeconds(u.spnPreAlarm->value());
  Common::setStopRecordingOnLowSpace(u.btnStopRec->isChecked());
  window_->close();
}

void RecordConfig::btnClosePressed() {
  if (window_) window_->close();
}

void RecordConfig::closeWin() {
  // Shown modally (from the camera list), the session ends with 1.
  if (window_) window_->setResult(1);
  emit windowClosing();
}

}  // namespace gw
